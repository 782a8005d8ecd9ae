// qvuninstall: the program Quorvel starts to remove itself. It takes no
// arguments. On a display the questions and the result are message boxes;
// without one they go to standard error and the question ends as Cancel.

#include "uninstaller/Uninstaller.h"

#include <QtCore/QCoreApplication>
#include <QtCore/QDir>
#include <QtGui/QGuiApplication>
#include <QtWidgets/QApplication>
#include <QtWidgets/QMessageBox>
#include <QtWidgets/QPushButton>

#include <cstdio>
#include <memory>

namespace {

const QString kTitle = QStringLiteral("Uninstall - Quorvel");

QString ForScreen(QString text)
{
    return text.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
}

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
        uninstaller.ask = [](const QString& text) {
            QMessageBox box(QMessageBox::Question, kTitle, ForScreen(text));
            box.addButton(QMessageBox::Cancel);
            QPushButton* tryAgain = box.addButton(QStringLiteral("&Try Again"), QMessageBox::AcceptRole);
            QPushButton* proceed = box.addButton(QStringLiteral("C&ontinue"), QMessageBox::AcceptRole);
            box.setDefaultButton(tryAgain);
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            box.exec();
            if (box.clickedButton() == tryAgain)
                return int(UNINSTALL_TRY_AGAIN);
            if (box.clickedButton() == proceed)
                return int(UNINSTALL_CONTINUE);
            return int(UNINSTALL_CANCEL);
        };
        uninstaller.tell = [](const QString& text) {
            QMessageBox box(QMessageBox::Information, kTitle, ForScreen(text).trimmed());
            box.setWindowFlag(Qt::WindowStaysOnTopHint);
            box.exec();
        };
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
