// The floor of the start-up benchmark: a program that shows an empty Qt main window, says "painted" on its
// first paint and ends.

#include <QApplication>
#include <QMainWindow>

#include <cstdio>
#include <unistd.h>

namespace {

class CCentre : public QWidget
{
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
    QApplication application(argc, argv);
    QMainWindow window;
    window.setCentralWidget(new CCentre);
    window.show();
    return QApplication::exec();
}
