/*
 * Fills a two-column list from a validation report, one row per message, and finds the help code
 * of a row by looking up the message at the same index in its own copy of the report.
 */
#include "widgets/ReportList.h"

#include "widgets/SeverityIcons.h"

#include <QtWidgets/QHeaderView>

CReportList::CReportList(int id, QWidget* parent) : QTreeWidget(parent)
{
    setObjectName(QString::number(id));
    setColumnCount(2);
    setHeaderHidden(true);
    setRootIsDecorated(false);
    setSelectionMode(QAbstractItemView::SingleSelection);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    setUniformRowHeights(true);
    header()->setStretchLastSection(false);
    setColumnWidth(0, 12);
    setColumnWidth(1, 40);
}

void CReportList::Fill(const CValReport* report)
{
    clear();
    m_report = report ? *report : CValReport();
    for (const CValReport::CValItem& item : m_report.m_items) {
        auto* row = new QTreeWidgetItem(this);
        row->setIcon(0, SeverityIcon(item.m_nSeverity));
        // Shown as the check wrote it, never as markup.
        row->setText(1, item.m_strText);
    }
    resizeColumnToContents(0);
    resizeColumnToContents(1);
}

int CReportList::CodeOf(QTreeWidgetItem* item) const
{
    // The row index doubles as the message index, so the rows must stay in report order; a null or
    // nested item gives -1 and so code 0.
    const int row = item ? indexOfTopLevelItem(item) : -1;
    return row >= 0 && row < m_report.GetCount() ? m_report.GetItem(row).m_nCode : 0;
}

int CReportList::SelectedCode() const
{
    const QList<QTreeWidgetItem*> selected = selectedItems();
    return selected.isEmpty() ? 0 : CodeOf(selected.first());
}
