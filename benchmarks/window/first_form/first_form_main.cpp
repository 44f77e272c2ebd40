// The program that the start-up benchmark times: Quorin's start-up as its main does it (settings, main window,
// one new form in its window, shown), linked as Quorin is, which says "painted" and ends at the first paint
// inside the form window.

#include "shell/app/quorin_app.h"
#include "shell/frames/child_frame.h"
#include "shell/frames/form_documents.h"

#include <QApplication>

#include <cstdio>
#include <unistd.h>

namespace {

class CFirstFormPaint : public QObject
{
protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        if (event->type() != QEvent::Paint || !watched->isWidgetType())
            return false;
        for (const QWidget* w = static_cast<QWidget*>(watched); w; w = w->parentWidget()) {
            if (dynamic_cast<const CChildFrame*>(w)) {
                std::fputs("painted\n", stdout);
                std::fflush(stdout);
                _exit(0);
            }
        }
        return false;
    }
};

} // namespace

int main(int argc, char** argv)
{
    QApplication application(argc, argv);
    CFirstFormPaint painted;
    qApp->installEventFilter(&painted);
    CQuorinApp app;
    CFormDocuments documents(app);
    app.SetDocumentManager(&documents);
    if (!app.InitInstance({}))
        return 1;
    return QApplication::exec();
}
