#pragma once
// The editing view over a small file of its own, in a shown widget on the
// offscreen platform: a clock the test sets, the beeps and the clipboard of
// a recording host, and helpers that place the selection and read back
// what the board stores.

#include "TestSupport.h"

#include "app/ViewWidget.h"
#include "document/DocumentHost.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "model/PBNGame.h"
#include "view/TextLayoutState.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtWidgets/QApplication>
#include <gtest/gtest.h>

#include <cstdint>

class CEditingHost : public CDocumentHost
{
public:
    void WarningBeep() override { ++beeps; }
    int beeps = 0;

private:
    ScopedDocumentHost m_scope{*this};
};

// Two boards: the first with commentary in the Diagram and Final groups,
// an auction note and players' names; the second with a Final commentary.
inline QByteArray EditingFixturePbn()
{
    return QByteArrayLiteral(
        "[Event \"Club Night\"]\r\n[Site \"Home\"]\r\n[Date \"2026.01.01\"]\r\n[Board \"1\"]\r\n"
        "[West \"Wa\"]\r\n[North \"Nb\"]\r\n[East \"Ec\"]\r\n[South \"Sd\"]\r\n[Dealer \"N\"]\r\n"
        "[Vulnerable \"None\"]\r\n"
        "[Deal \"N:AKQ2.KQ2.K32.432 543.543.A54.AKQ5 JT9.JT9.QJT9.JT9 876.A876.876.876\"]\r\n"
        "{Opening words.}\r\n"
        "[Declarer \"S\"]\r\n[Contract \"3NT\"]\r\n[Result \"9\"]\r\n"
        "{Final words that run on for a while, so that the text wraps over more than one line "
        "of the page when the board is laid out on it, and then some more words again.}\r\n"
        "[Auction \"N\"]\r\n1C =1= Pass 1NT Pass\r\n3NT Pass Pass Pass\r\n[Note \"1:could be short\"]\r\n"
        "\r\n"
        "[Event \"\"]\r\n[Board \"2\"]\r\n[Dealer \"E\"]\r\n[Vulnerable \"NS\"]\r\n"
        "[Deal \"E:AKQ2.KQ2.K32.432 543.543.A54.AKQ5 JT9.JT9.QJT9.JT9 876.A876.876.876\"]\r\n"
        "[Result \"8\"]\r\n{Second board.}\r\n");
}

// Writes a document into a fresh folder and opens it.
inline void OpenFixtureDocument(const QTemporaryDir& dir, const QByteArray& content, CQuorvelDoc& doc)
{
    ASSERT_TRUE(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("fixture.pbn"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write(content);
    file.close();
    ASSERT_TRUE(doc.OnOpenDocument(path));
}

class EditingFixture : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OpenFixtureDocument(m_dir, Content(), doc);
        if (HasFatalFailure())
            return;
        view.m_clock = [this] { return now; };
        widget.resize(720, 900);
        widget.show();
        view.OnInitialUpdate();
        Settle();
        view.OnSetFocus();
    }

    virtual QByteArray Content() const { return EditingFixturePbn(); }

    void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            widget.viewport()->grab();
        }
    }

    // A caret (or a range) in a section of the current board.
    void Place(int section, int anchor, int caret = -1)
    {
        CTextSelection selection;
        selection.m_nSection = section;
        selection.m_nAnchor = anchor;
        selection.m_nCaret = caret < 0 ? anchor : caret;
        selection.m_nOrigin = selection.m_nAnchor;
        view.SelectText(selection, CEditingView::UNHIDE_NONE);
    }

    CPBNGame& Game() { return *doc.m_pCurGame; }
    CTextLayoutState& State(int section)
    {
        return CTextLayoutState::Of(*view.GetCommentary(section, -1));
    }
    // What the board stores for a commentary section.
    QString Stored(int section)
    {
        const int group = section == 1 ? 0 : section == 3 ? 1 : section == 5 ? 2 : 3;
        return Game().GetGroupCommentary(group);
    }
    const CTextSelection& Selection() const { return doc.m_selection; }
    int UndoCount() const { return static_cast<int>(doc.m_undo.size()); }
    QString NewestLabel() const { return doc.GetUndoRedoLabel(CQuorvelDoc::ID_EDIT_UNDO); }

    CEditingHost host;
    QTemporaryDir m_dir;
    std::int64_t now = 1000;
    CQuorvelDoc doc;
    CEditingView view{doc};
    CViewWidget widget{view};
};
