#pragma once
// The message list of the validation report and of the board editor's
// alert: one row per message, its severity's icon in a narrow first column
// and its text, shown as written, in the second. A message's code is the
// context of its help topic.

#include "model/ValReport.h"

#include <QtWidgets/QTreeWidget>

class CReportList : public QTreeWidget
{
public:
    CReportList(int id, QWidget* parent);

    // Lists the messages of a report (none for null), columns sized to them.
    void Fill(const CValReport* report);
    // The help code of a row's message; 0 for none.
    int CodeOf(QTreeWidgetItem* item) const;
    // The help code of the selected message; 0 when none is selected.
    int SelectedCode() const;
    bool HasSelection() const { return !selectedItems().isEmpty(); }
    const CValReport& GetReport() const { return m_report; }

private:
    CValReport m_report;
};
