#include "app/dialogs/InstallDialogs.h"

#include "app/dialogs/AllBoardsProgress.h"
#include "app/dialogs/FindDialog.h"
#include "app/dialogs/RandomBoardsDialog.h"
#include "app/dialogs/SourceDialog.h"
#include "app/dialogs/ValReportDialog.h"
#include "document/QuorvelDoc.h"
#include "engines/Engines.h"

#include <QtCore/QMetaObject>
#include <QtCore/QPointer>
#include <QtWidgets/QWidget>

void InstallDialogs(QWidget& frame, std::function<void(int)> runCommand)
{
    ValidationReport::SetParent(&frame);
    FindWindow::SetParent(&frame);
    SourceWindows::SetParent(&frame);
    AllBoardsProgress::SetParent(&frame);
    // A window's command runs once the window's own handling is over, as a
    // posted command would.
    CValReportDialog::SetCommandPoster([frame = QPointer<QWidget>(&frame), runCommand](int command) {
        if (!frame)
            return;
        QMetaObject::invokeMethod(frame, [runCommand, command] { runCommand(command); }, Qt::QueuedConnection);
    });
    // Tools > Generate Random Boards asks over the main window, for the
    // program's one document.
    if (auto* engines = dynamic_cast<CEngines*>(&CEngineServices::Current())) {
        engines->m_makeRandomBoardsDialog = [frame = QPointer<QWidget>(&frame)]() -> std::unique_ptr<CRandomBoardsDialog> {
            if (!g_pDoc)
                return nullptr;
            return std::make_unique<CRandomBoardsWindow>(*g_pDoc, frame);
        };
    }
}
