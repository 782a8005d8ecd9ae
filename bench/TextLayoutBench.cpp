// Speed of the rich-text layout against Qt's QTextLayout, in the same run,
// the same font file and the same line width.
//   set: a 20,000-character commentary parsed, broken into lines at the
//     printer's resolution and measured for the screen (SetText and
//     MeasureChars), against QTextLayout laying out its plain text
//     (target: at most 1x).
//   type: one character typed in the middle (InsertText, reflow and the
//     screen measurement), against QTextLayout laying out the edited text
//     again (target: at most 1x).
// Usage: textlayout_bench [runs]

#include "document/FontSpec.h"
#include "platform/FontService.h"
#include "view/DrawText.h"
#include "view/QVDC.h"
#include "view/TextLayoutState.h"

#include <QtCore/QElapsedTimer>
#include <QtGui/QFont>
#include <QtGui/QFontDatabase>
#include <QtGui/QGuiApplication>
#include <QtGui/QTextLayout>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

constexpr int kPoints = 11;
constexpr int kPrinterDpi = 600;
constexpr int kScreenDpi = 96;
constexpr double kColumnInches = 6.5;

// Commentary markup of about the size asked: prose with bold and italic
// words, bids and holdings, paragraph breaks.
QString Markup(int characters)
{
    static const QString pieces[] = {
        QStringLiteral("After <b>1\\S</b> from North, East doubled and South bid 3NT: "),
        QStringLiteral("the \\SAQ2 sat over the king, and <i>declarer</i> made ten tricks. "),
        QStringLiteral("With \\HKJ10 and \\D987 the lead of a \\C was more testing; "),
        QStringLiteral("a careful defender would have switched at trick two. "),
        QStringLiteral("\n\n"),
    };
    QString text;
    for (int i = 0; text.size() < characters; ++i)
        text += pieces[i % std::size(pieces)];
    return text;
}

// The text as the reader sees it: tags gone, suit escapes as symbols, line
// ends as Qt's line separator (QTextLayout breaks only there).
QString Plain(QString markup)
{
    markup.replace(u'\n', QChar(QChar::LineSeparator));
    for (const char* tag : {"<b>", "</b>", "<i>", "</i>"})
        markup.remove(QLatin1String(tag));
    markup.replace(QStringLiteral("\\S"), QStringLiteral("\u2660"));
    markup.replace(QStringLiteral("\\H"), QStringLiteral("\u2665"));
    markup.replace(QStringLiteral("\\D"), QStringLiteral("\u2666"));
    markup.replace(QStringLiteral("\\C"), QStringLiteral("\u2663"));
    return markup;
}

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct CScreenContext
{
    CScreenContext()
    {
        font.Set(QStringLiteral("Times New Roman"), kPoints, 400, 0);
        dt.SetOutputDC(CQVDC::ForMeasuring(kScreenDpi, kScreenDpi).release(), true);
        dt.SetReferenceDC(CQVDC::ForMeasuring(kPrinterDpi, kPrinterDpi));
        dt.SetFontSpec(&font);
        dt.m_nRenderKind = CDrawText::RENDER_SCREEN;
        dt.m_nAvailableWidth = static_cast<int>(kColumnInches * kPrinterDpi);
    }
    CFontSpec font;
    CDrawText dt;
};

int QtLayout(const QString& text, const QFont& font, qreal width)
{
    QTextLayout layout(text, font);
    QTextOption option;
    option.setWrapMode(QTextOption::WrapAtWordBoundaryOrAnywhere);
    layout.setTextOption(option);
    layout.beginLayout();
    int lines = 0;
    for (QTextLine line = layout.createLine(); line.isValid(); line = layout.createLine()) {
        line.setLineWidth(width);
        ++lines;
    }
    layout.endLayout();
    return lines;
}

} // namespace

int main(int argc, char** argv)
{
    qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    const int runs = argc > 1 ? std::max(3, std::atoi(argv[1])) : 15;

    const QString markup = Markup(20000);
    const QString plain = Plain(markup);
    const CFontMatch match = ResolveFontFace(QStringLiteral("Times New Roman"), 400, false);
    const int id = QFontDatabase::addApplicationFont(match.m_strPath);
    const QStringList families = QFontDatabase::applicationFontFamilies(id);
    if (families.isEmpty()) {
        std::fprintf(stderr, "Qt cannot load %s\n", qPrintable(match.m_strPath));
        return 1;
    }
    QFont qfont(families.front());
    qfont.setPixelSize(qRound(kPoints * kScreenDpi / 72.0));
    qfont.setHintingPreference(QFont::PreferNoHinting);
    const qreal width = kColumnInches * kScreenDpi;
    std::printf("font file %s, %lld characters of markup, %lld as plain text, column %.1f in\n",
                qPrintable(match.m_strPath), static_cast<long long>(markup.size()),
                static_cast<long long>(plain.size()), kColumnInches);

    CScreenContext context;
    std::vector<double> ourSet, qtSet, ourType, qtType;
    int ourLines = 0;
    int qtLines = 0;
    const QString typed = plain.left(plain.size() / 2) + u'x' + plain.mid(plain.size() / 2);
    for (int run = 0; run < runs; ++run) {
        CTextLayout record;
        CTextLayoutState& state = CTextLayoutState::Of(record);
        QElapsedTimer timer;
        timer.start();
        state.SetText(&context.dt, markup, 0, false, 0, 0);
        state.MeasureChars(context.dt);
        ourSet.push_back(timer.nsecsElapsed() / 1e6);
        ourLines = state.m_chars.empty() ? 0 : state.m_chars.back().m_nLine + 1;

        timer.restart();
        qtLines = QtLayout(plain, qfont, width);
        qtSet.push_back(timer.nsecsElapsed() / 1e6);

        CTextSelection at;
        at.m_nAnchor = at.m_nCaret = static_cast<int>(state.m_chars.size() / 2);
        timer.restart();
        state.InsertText(u"x", at, &context.dt, false);
        state.MeasureChars(context.dt);
        ourType.push_back(timer.nsecsElapsed() / 1e6);

        timer.restart();
        QtLayout(typed, qfont, width);
        qtType.push_back(timer.nsecsElapsed() / 1e6);
    }
    const double set = Median(ourSet), qset = Median(qtSet), type = Median(ourType), qtype = Median(qtType);
    std::printf("set:  ours %.3f ms (%d lines), QTextLayout %.3f ms (%d lines): %.2fx (target <= 1)\n", set,
                ourLines, qset, qtLines, set / qset);
    std::printf("type: ours %.3f ms, QTextLayout %.3f ms: %.2fx (target <= 1)\n", type, qtype, type / qtype);
    return 0;
}
