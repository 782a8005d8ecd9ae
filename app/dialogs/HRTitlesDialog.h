#pragma once
// Format > Hand Record Titles: the site, event, date and set identifier of a
// hand record, the logo, the deal set statistics and the two page texts.
// The page texts, their centring, the statistics and the logo are applied to
// the document while the dialog is open (the command takes them back on
// Cancel); the titles themselves are the command's on OK.

#include "document/HandRecordTitles.h"
#include "widgets/EditBrowseCtrl.h"

#include <QtWidgets/QDialog>

class CDatePicker;
class CLogoEditBrowseCtrl;
class CQuorvelDoc;
class CQVEdit;
class QCheckBox;
class QLineEdit;
class QPushButton;

// Copies a logo image into the logo folder (made when missing) under its own
// name, through a temporary file renamed over a file of that name, so that a
// failed copy leaves the old logo as it was. A file already in the folder
// (the same folder by its canonical path) is not copied. On success name is
// the bare file name; on failure "Copy %s to %s failed" has been shown.
bool CopyLogoIntoFolder(const QString& source, const QString& folder, QString& name);

// The logo field: a browse for an image file whose choice is copied into
// the logo folder; the field and the document then hold its bare name.
class CLogoEditBrowseCtrl : public CQVEditBrowseCtrl
{
public:
    CLogoEditBrowseCtrl(CQuorvelDoc& doc, const QString& logoFolder, QWidget* parent = nullptr);

    // A file chosen: copied into the logo folder and made the document's
    // logo; after a failed copy the field shows the document's logo again.
    void OnAfterUpdate(const QString& path);

protected:
    std::optional<QString> OnBrowse() override;
    void OnChosen(const QString& path) override;

private:
    CQuorvelDoc& m_doc;
    QString m_strFolder;
};

class CHRTitlesDialog : public QDialog
{
public:
    enum : int {
        IDD = 224,
        IDC_SITE = 1323,
        IDC_EVENT = 1224,
        IDC_DATE = 1344,
        IDC_SET_ID_PREFIX = 1329,
        IDC_SET_ID = 1325,
        IDC_GENERATE = 1328,
        IDC_LOGO = 1441,
        IDC_CLEAR_LOGO = 1446,
        IDC_STATISTICS = 1283,
        IDC_TITLE_BOX = 1326,
        IDC_TITLE_BOX_CENTER = 1357,
        IDC_LAST_PAGE = 1354,
        IDC_LAST_PAGE_CENTER = 1358,
        IDC_TEXT_MESSAGES = 1355,
        ID_HELP = 57670,
    };

    // logoFolder: where logos are kept (the document names a logo there).
    CHRTitlesDialog(CQuorvelDoc& doc, const CHandRecordTitles& titles, bool showStatistics, const QString& logoFolder,
                    QWidget* parent = nullptr);
    ~CHRTitlesDialog() override;

    // Generate: a new set identifier from the prefix shown.
    void OnGenerate();
    // Title box and Last page: the page text in the Enter Text dialog.
    void OnPageText(int which);
    void OnCenter(int which);
    void OnStatistics();
    // ×: no logo.
    void OnClearLogo();
    void accept() override;

    // The values on OK.
    CHandRecordTitles m_titles;
    bool m_bShowStatistics = true;

    CLogoEditBrowseCtrl& Logo() const { return *m_pLogo; }
    CDatePicker& DatePicker() const { return *m_pDate; }

private:
    void ReadControls();
    void WriteControls();

    CQuorvelDoc& m_doc;
    QLineEdit* m_pSite = nullptr;
    CQVEdit* m_pEvent = nullptr;
    CDatePicker* m_pDate = nullptr;
    QLineEdit* m_pSetIdPrefix = nullptr;
    QLineEdit* m_pSetId = nullptr;
    CLogoEditBrowseCtrl* m_pLogo = nullptr;
    QCheckBox* m_pStatistics = nullptr;
    QCheckBox* m_pTitleBoxCenter = nullptr;
    QCheckBox* m_pLastPageCenter = nullptr;
};
