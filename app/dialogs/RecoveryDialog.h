#pragma once
// The offer at start-up of the copies left by sessions that ended
// unexpectedly: one row per copy whose state line can be read (the
// document's name, its folder and when the copy was written). The user
// recovers one, starts a new session (the copies go to the trash) or closes
// the window, which ends the program.

#include <QtCore/QStringList>
#include <QtWidgets/QDialog>

class QPushButton;
class QTreeWidget;

class CRecoveryDialog : public QDialog
{
public:
    enum : int { IDD = 209, IDC_ICON = 1240, IDC_LIST = 1191, IDC_START_NEW = 1287, ID_HELP = 57670 };
    // How the dialog ends.
    enum : int { RESULT_RECOVER = 1, RESULT_CANCEL = 2, RESULT_START_NEW = 1287 };

    // Reads the state line of each copy now; a copy without a readable one
    // is sent to the trash and gets no row.
    CRecoveryDialog(const QStringList& files, QWidget* parent);

    // The index in the list of files of the copy chosen, -1 before Recover.
    int Chosen() const { return m_nChosen; }
    int RowCount() const;
    QTreeWidget& List() const { return *m_pList; }

    // The buttons: Recover takes the first selected row; Start New Session
    // sends every copy of the list to the trash.
    void OnRecover();
    void OnStartNewSession();
    // Escape and the close box end the program.
    void reject() override;

    // Shows the dialog through the modal runner; without a row it is never
    // shown and the start goes on as after Start New Session. chosen gets
    // the index of the copy to recover.
    static int Run(const QStringList& files, QWidget* parent, int& chosen);

private:
    void UpdateButtons();
    void SaveColumns();

    QStringList m_files;
    int m_nChosen = -1;
    QTreeWidget* m_pList = nullptr;
    QPushButton* m_pRecover = nullptr;
};
