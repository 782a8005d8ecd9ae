// A document whose one board holds a long commentary: its first page is
// painted from the commentary's first lines only, and what needs the rest
// (the end of the text, the scroll range, the page count, Find, typing)
// gives what a view that laid the whole text out first gives.

#include "EditingFixture.h"
#include "TestSupport.h"

#include "app/ViewWidget.h"
#include "document/DocumentHost.h"
#include "document/QuorvelDoc.h"
#include "editing/EditingView.h"
#include "model/PBNGame.h"
#include "view/TextLayoutState.h"
#include "view/ViewTextHelpers.h"

#include <QtCore/QFile>
#include <QtCore/QTemporaryDir>
#include <QtTest/QTest>
#include <QtWidgets/QApplication>
#include <QtWidgets/QScrollBar>
#include <gtest/gtest.h>

#include <functional>
#include <memory>

namespace {

constexpr const char* kWords[] = {"finesse", "the", "club", "queen", "declarer", "ruffed", "a", "spade",
                                  "\\S", "K", "and", "led", "towards", "dummy", "\\H", "8", "squeeze"};

// One board with a commentary of about `bytes` bytes, a line break every
// fourteen words, a blank line every 200, and "Zanzibar" near its end.
QByteArray LongCommentaryFile(int bytes)
{
    QByteArray out = "[Event \"Long\"]\r\n[Board \"1\"]\r\n[Dealer \"N\"]\r\n[Vulnerable \"None\"]\r\n"
                     "[Deal \"N:AKQJ.T98.765.432 T98.765.432.AKQJ 765.432.AKQJ.T98 432.AKQJ.T98.765\"]\r\n{";
    const int start = static_cast<int>(out.size());
    for (int i = 0; out.size() - start < bytes; ++i) {
        out += i % 200 == 199 ? "\r\n\r\n" : i % 14 == 0 ? "\r\n" : " ";
        out += kWords[(i * 7 + i / 3) % std::size(kWords)];
        if (out.size() - start > bytes - 40 && !out.contains("Zanzibar"))
            out += " Zanzibar";
    }
    out += "}\r\n";
    return out;
}

// A document shown in a window, its first page painted; `whole`: laid out
// whole before its first page, as a reference.
struct CShown
{
    CQuorvelDoc doc;
    CEditingView view{doc};
    CViewWidget widget{view};

    CShown(const QString& path, bool whole)
    {
        EXPECT_TRUE(doc.OnOpenDocument(path));
        view.SetFirstPagesFirst(!whole);
        widget.resize(800, 900);
        widget.show();
        view.OnInitialUpdate();
        doc.SetCurrentBoard(0, SCB_NAVIGATE);
        view.OnUpdate(nullptr, 0, 0);
        widget.viewport()->grab();
        view.OnSetFocus();
    }
    // The longest commentary of the board, as the view holds it.
    int Section()
    {
        int section = -1;
        qsizetype longest = -1;
        for (const int s : {SECTION_EVENT_COMMENTARY, SECTION_DIAGRAM_COMMENTARY, SECTION_AUCTION_COMMENTARY,
                            SECTION_FINAL_COMMENTARY}) {
            CTextLayout* layout = view.GetCommentary(s, -1);
            if (layout && layout->m_strText.size() > longest) {
                longest = layout->m_strText.size();
                section = s;
            }
        }
        return section;
    }
    void Settle()
    {
        for (int i = 0; i < 3; ++i) {
            QApplication::processEvents();
            widget.viewport()->grab();
        }
    }
    void CaretAt(int position)
    {
        CTextSelection selection;
        selection.m_nSection = Section();
        selection.m_nAnchor = selection.m_nCaret = selection.m_nOrigin = position;
        view.SelectText(selection, CEditingView::UNHIDE_NONE);
    }
    int Pages() { return static_cast<int>(view.GetPageList().m_pages.size()); }
};

class LongCommentaryPages : public ::testing::Test
{
protected:
    QString Write(int bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("long%1.pbn").arg(bytes));
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(LongCommentaryFile(bytes));
        return path;
    }
    CEditingHost m_host;
    QTemporaryDir m_dir;
};

// The first paint lays out about as much of a 500 kB commentary as of a
// 50 kB one: what the page shows, not the whole text.
TEST_F(LongCommentaryPages, TheFirstPaintLaysOutWhatItShows)
{
    std::size_t records[2] = {};
    std::uint64_t visited[2] = {};
    const int sizes[2] = {50'000, 500'000};
    for (int k = 0; k < 2; ++k) {
        CShown shown(Write(sizes[k]), false);
        const CTextLayoutState::CHoldPartial hold;
        CTextLayout* layout = shown.view.GetCommentary(shown.Section(), -1);
        ASSERT_NE(layout, nullptr);
        const CTextLayoutState& state = CTextLayoutState::Of(*layout);
        records[k] = state.m_chars.size();
        visited[k] = state.m_nRecordsVisited;
        EXPECT_TRUE(state.IsPartial()) << sizes[k];
        // The layout's text is the stored commentary's own characters, not
        // a copy of them.
        bool shared = false;
        for (int group = 0; group < 4; ++group)
            shared = shared || LiesWithin(layout->m_strText, ViewText::GroupCommentaryView(*shown.doc.m_pCurGame, group));
        EXPECT_TRUE(shared) << sizes[k];
    }
    EXPECT_LT(records[1], 2 * records[0]);
    EXPECT_LT(records[1], 100'000u);
    EXPECT_LT(visited[1], 3 * visited[0] + 1);
}

// Whatever needs the rest of the text gets what a whole layout gives.
TEST_F(LongCommentaryPages, WhatNeedsTheRestMatchesAWholeLayout)
{
    const QString path = Write(300'000);
    struct CCase
    {
        const char* name;
        bool settle;        // the event loop runs after the first paint
        std::function<QString(CShown&)> result;
    };
    const CCase cases[] = {
        {"Ctrl+End in the commentary", false,
         [](CShown& s) {
             s.CaretAt(3);
             QTest::keyClick(&s.widget, Qt::Key_End, Qt::ControlModifier);
             return QString::number(s.doc.m_selection.m_nCaret);
         }},
        {"the scroll range and the last page scrolled to", true,
         [](CShown& s) {
             QScrollBar* bar = s.widget.verticalScrollBar();
             QTest::keyClick(&s.widget, Qt::Key_End, Qt::ControlModifier);
             bar->setValue(bar->maximum());
             return QStringLiteral("%1 %2").arg(bar->maximum()).arg(s.widget.GetScrollPosition().y);
         }},
        {"the page count", true, [](CShown& s) { return QString::number(s.Pages()); }},
        {"the page count, asked at once", false, [](CShown& s) {
             CTextLayoutState::Of(*s.view.GetCommentary(s.Section(), -1));
             return QString::number(s.Pages());
         }},
        {"Find of a word near the end", false,
         [](CShown& s) {
             s.doc.m_strFindString = QStringLiteral("Zanzibar");
             const bool found = s.doc.FindText(false);
             return QStringLiteral("%1 %2 %3").arg(found).arg(s.doc.m_selection.m_nCaret).arg(s.doc.m_selection.m_nSection);
         }},
        {"typing on the first page", false,
         [](CShown& s) {
             s.CaretAt(5);
             QTest::keyClicks(&s.widget, QStringLiteral("xy"));
             const CTextLayoutState& state = CTextLayoutState::Of(*s.view.GetCommentary(s.Section(), -1));
             return QStringLiteral("%1 %2 %3")
                 .arg(state.m_chars.size())
                 .arg(state.m_chars.back().m_nLine)
                 .arg(s.view.GetCommentary(s.Section(), -1)->m_strText.left(200));
         }},
    };
    for (const CCase& c : cases) {
        SCOPED_TRACE(c.name);
        QString got[2];
        for (const bool whole : {true, false}) {
            CShown shown(path, whole);
            if (c.settle)
                shown.Settle();
            got[whole ? 0 : 1] = c.result(shown);
            shown.Settle();
        }
        EXPECT_EQ(got[1], got[0]);
    }
}

} // namespace
