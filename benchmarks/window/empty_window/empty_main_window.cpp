// The floor of the start-up benchmark: a program that shows an empty Qt main window, says "painted" on its
// first paint and ends. Given "--text", the window also has a status bar saying "Ready" and a line in each face
// that the program's first form window shows (the default face, the banner's, the pane bar's and the fixed one):
// what text alone costs before any of the program's own windows are built.

#include <QApplication>
#include <QLabel>
#include <QMainWindow>
#include <QStatusBar>
#include <QVBoxLayout>

#include <cstdio>
#include <cstring>
#include <unistd.h>
#include <utility>

namespace {

class CCentre : public QWidget
{
public:
    explicit CCentre(bool text)
    {
        if (!text)
            return;
        auto* lines = new QVBoxLayout(this);
        lines->addWidget(new QLabel("The default face"));
        for (const auto& [family, hint] :
             {std::pair{"Times New Roman", QFont::Serif}, std::pair{"Arial Black", QFont::SansSerif},
              std::pair{"Courier New", QFont::TypeWriter}}) {
            auto* line = new QLabel(QString("A line in %1").arg(family));
            QFont font(family);
            font.setStyleHint(hint);
            line->setFont(font);
            lines->addWidget(line);
        }
    }

protected:
    void paintEvent(QPaintEvent*) override
    {
        std::fputs("painted\n", stdout);
        std::fflush(stdout);
        _exit(0);
    }
};

} // namespace

int main(int argc, char** argv)
{
    const bool text = argc > 1 && std::strcmp(argv[1], "--text") == 0;
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new CCentre(text));
    if (text)
        window.statusBar()->showMessage("Ready");
    window.show();
    return QApplication::exec();
}
