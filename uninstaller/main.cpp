// qvuninstall: the program Quorvel starts to remove itself. It takes no
// arguments. On a display the question and the result are shown in windows;
// without one they go to standard error and the question ends as Cancel.

#include "uninstaller/QuestionBox.h"
#include "uninstaller/Uninstaller.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>

#include <cstdio>
#include <memory>

namespace {

const QString kTitle = QStringLiteral("Uninstall - Quorvel");

bool HasDisplay()
{
    return !qEnvironmentVariableIsEmpty("DISPLAY") || !qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY");
}

// A display that does not answer ends Qt's start with an abort: the offscreen
// platform is the fallback, and on it nobody sees a message box.
void AllowHeadlessFallback()
{
    if (!qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        return;
    qputenv("QT_QPA_PLATFORM", qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY") ? "xcb;offscreen"
                                                                            : "wayland;xcb;offscreen");
}

} // namespace

int main(int argc, char** argv)
{
    bool windowed = HasDisplay();
    std::unique_ptr<QCoreApplication> application;
    if (windowed) {
        AllowHeadlessFallback();
        application = std::make_unique<QApplication>(argc, argv);
        const QString platform = QGuiApplication::platformName();
        windowed = platform != QLatin1String("offscreen") && platform != QLatin1String("minimal");
    } else {
        application = std::make_unique<QCoreApplication>(argc, argv);
    }

    // Installed in the prefix's bin folder: the prefix is the folder above.
    CUninstaller uninstaller(QDir::cleanPath(QCoreApplication::applicationDirPath() + QStringLiteral("/..")));
    if (windowed) {
        uninstaller.ask = [](const QString& text) { return CRunningCopiesBox(text).Ask(); };
        uninstaller.tell = [](const QString& text) { ShowCompletion(text); };
    } else {
        // Nobody can answer: the question is shown and ends as Cancel.
        uninstaller.ask = [](const QString& text) {
            std::fprintf(stderr, "%s: %s\n", qPrintable(kTitle), qPrintable(ForScreen(text)));
            return int(UNINSTALL_CANCEL);
        };
        uninstaller.tell = [](const QString& text) {
            std::fprintf(stderr, "%s: %s", qPrintable(kTitle), qPrintable(ForScreen(text)));
        };
    }
    const int result = uninstaller.Run();
    return result < 0 ? 0 : ExitStatusOf(result);
}
