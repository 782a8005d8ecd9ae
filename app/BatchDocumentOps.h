#pragma once
// The document operations a batch run calls that belong to other parts of the
// document: hand-record titles, page texts, layout files and the
// wireless-scoring database path. Each is a function the batch calls through;
// an operation that is not connected makes its switch fail with "is not
// available yet" instead of passing silently. Tests connect fakes.

#include "document/HandRecordTitles.h"

#include <QtCore/QString>

#include <functional>

class CQuorvelDoc;

struct CBatchDocumentOps
{
    // The document's titles (not the profile's) into titles.
    std::function<void(CQuorvelDoc& doc, CHandRecordTitles& titles)> getTitles;
    // Makes titles the document's titles, drawing a new set identifier when
    // asked; the views are updated.
    std::function<void(CQuorvelDoc& doc, const CHandRecordTitles& titles, bool newSetId)> setTitles;
    // Loads a layout file; false when it failed (the failure was reported).
    std::function<bool(CQuorvelDoc& doc, const QString& path)> loadLayout;
    // Sets the title-box text (PAGE_TEXT_TITLE_BOX) or the last-page text
    // (PAGE_TEXT_LAST_PAGE).
    std::function<void(CQuorvelDoc& doc, int which, const QString& text)> setPageText;
    // Remembers the wireless-scoring database path for the score import.
    std::function<void(CQuorvelDoc& doc, const QString& path)> setWirelessDatabasePath;

    // The operations as the document provides them.
    static CBatchDocumentOps Default();
};
