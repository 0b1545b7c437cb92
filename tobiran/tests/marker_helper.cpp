// Started by the launcher in the tests: leaves "<its own path>.started" behind and ends.
#include <fstream>
#include <string>

int main(int argc, char *argv[]) {
    if (argc < 1)
        return 1;
    std::ofstream marker(std::string(argv[0]) + ".started");
    marker << "started\n";
    return marker ? 0 : 1;
}
