// The program directory from any executable path: no crash, and the result is
// always the part of the path before one of its separators.
#include "fuzzinput.h"

#include "notako/shell/startup.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size) {
    const QString path = fuzzText(data, size);
    const QString appDir = Startup::appDirFromExecutable(path);
    FUZZ_ASSERT(appDir.size() < path.size() || path.isEmpty());
    FUZZ_ASSERT(path.startsWith(appDir));
    if (!path.isEmpty() && appDir.size() < path.size() && !appDir.isEmpty()) {
        const QChar separator = path.at(appDir.size());
        FUZZ_ASSERT(separator == u'/' || (separator == u'\\' && !path.startsWith(u'/')));
    }
    return 0;
}
