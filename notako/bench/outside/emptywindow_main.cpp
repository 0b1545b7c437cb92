// The floor of a start-up seen from outside: a Qt process that shows one
// empty window of the main menu's outer size and nothing else.
#include <QApplication>
#include <QWidget>

int main(int argc, char *argv[]) {
    QApplication app(argc, argv);
    QWidget window;
    window.setWindowTitle(QStringLiteral("empty"));
    // The main menu's designed outer size, 4932 x 1812 twips at 15 twips a pixel.
    window.resize(4932 / 15, 1812 / 15);
    window.move(1980 / 15, 3168 / 15);
    window.show();
    return app.exec();
}
