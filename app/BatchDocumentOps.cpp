/*
 * Builds the default table of document operations, returned by value, in which each entry forwards
 * to one method of the document it is given.
 */
#include "app/BatchDocumentOps.h"

#include "document/QuorvelDoc.h"

CBatchDocumentOps CBatchDocumentOps::Default()
{
    CBatchDocumentOps ops;
    ops.getTitles = [](CQuorvelDoc& doc, CHandRecordTitles& titles) { doc.GetTitleSettings(titles, false); };
    ops.setTitles = [](CQuorvelDoc& doc, const CHandRecordTitles& titles, bool newSetId) {
        // The caller decides newSetId; the last argument is fixed at true.
        doc.SetTitleSettings(titles, newSetId, true);
    };
    ops.loadLayout = [](CQuorvelDoc& doc, const QString& path) { return doc.LoadLayoutFile(path); };
    ops.setPageText = [](CQuorvelDoc& doc, int which, const QString& text) { doc.SetPageText(which, text); };
    ops.setWirelessDatabasePath = [](CQuorvelDoc& doc, const QString& path) { doc.SetWirelessDatabasePath(path); };
    return ops;
}
