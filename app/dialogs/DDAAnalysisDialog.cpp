#include "app/dialogs/DDAAnalysisDialog.h"

#include "widgets/DialogRunner.h"
#include "widgets/KitServices.h"
#include "widgets/QVStatic.h"
#include "widgets/SizeBox.h"

#include <QtCore/QTimer>
#include <QtGui/QCloseEvent>
#include <QtGui/QFontMetrics>
#include <QtGui/QGuiApplication>
#include <QtGui/QIcon>
#include <QtWidgets/QGridLayout>
#include <QtWidgets/QHBoxLayout>
#include <QtWidgets/QLabel>
#include <QtWidgets/QPushButton>
#include <QtWidgets/QVBoxLayout>

#include <algorithm>

namespace {

CDDAWindowOwner& Owner()
{
    static CDDAWindowOwner owner;
    return owner;
}

// The engine's icon, made once for the process.
const QPixmap& EngineIcon()
{
    static const QPixmap pixmap = QIcon(QStringLiteral(":/icons/gib.svg")).pixmap(32, 32);
    return pixmap;
}

} // namespace

CDDAAnalysisDialog::CDDAAnalysisDialog(CDDADialog& controller, const CDDAWindowOwner& owner)
    : QDialog(owner.window, Qt::Dialog | Qt::WindowTitleHint | Qt::WindowCloseButtonHint),
      m_controller(controller), m_owner(owner)
{
    setObjectName(QString::number(IDD));
    setWindowTitle(QStringLiteral("Double Dummy Analysis"));
    // The main window takes no input while the dialog shows, but it is not
    // disabled: it keeps its look and repaints the board the dialog is about.
    setWindowModality(Qt::WindowModal);

    QFont fixed(m_owner.monospaceFace ? m_owner.monospaceFace() : QString());
    fixed.setStyleHint(QFont::TypeWriter);
    fixed.setFixedPitch(true);
    fixed.setPointSize(POINT_SIZE);
    const QFontMetrics metrics(fixed);

    m_pIcon = new QLabel(this);
    m_pIcon->setObjectName(QString::number(IDC_ICON));
    m_pIcon->setFixedSize(32, 32);
    m_pIcon->hide();
    // Drawn as the header is, so that both measure their characters alike.
    m_pGrid = new CQVStatic(this);
    m_pGrid->setObjectName(QString::number(IDC_GRID));
    m_pGrid->setFont(fixed);
    // A line per declarer: the seat letter and five columns of three.
    m_pGrid->setText(QStringLiteral("N 13 13 13 13 13\\nS\\nE\\nW"));
    const QSize gridSize = m_pGrid->TextSize();
    m_pGrid->setText(QString());
    m_pGrid->setMinimumSize(gridSize.width() + 2, gridSize.height() + 2);

    // The column header: "NT" and the four suits, each centred over the
    // two digits of its column of the grid (a suit symbol may be wider
    // than a digit).
    m_pHeader = new QWidget(this);
    m_pHeader->setObjectName(QString::number(IDC_HEADER));
    const double cell = gridSize.width() / 16.0;
    int headerHeight = metrics.height();
    const QString titles[] = {QStringLiteral("NT"), QStringLiteral("\\s"), QStringLiteral("\\h"), QStringLiteral("\\d"),
                              QStringLiteral("\\c")};
    for (int i = 0; i < 5; ++i) {
        auto* title = new CQVStatic(m_pHeader);
        title->setFont(fixed);
        title->setText(titles[i]);
        title->SetCentred(true);
        headerHeight = std::max(headerHeight, title->TextSize().height());
        m_headerTitles.push_back(title);
    }
    for (int i = 0; i < 5; ++i) {
        const int left = qRound((3 * i + 2) * cell);
        m_headerTitles[std::size_t(i)]->setGeometry(left - qRound(cell), 0, qRound(4 * cell), headerHeight + 2);
    }
    m_pHeader->setFixedHeight(headerHeight + 2);
    m_pHeader->setMinimumWidth(gridSize.width() + 2);
    m_pPar = new CQVStatic(this);
    m_pPar->setObjectName(QString::number(IDC_PAR));
    m_pPar->setMinimumHeight(2 * fontMetrics().lineSpacing());
    m_pStatus = new CQVStatic(this);
    m_pStatus->setObjectName(QString::number(IDC_STATUS));
    m_pStatus->SetRightAligned(true);
    m_pStatus->setMinimumHeight(fontMetrics().height() + 2);

    auto* table = new QVBoxLayout;
    table->setSpacing(0);
    table->addWidget(m_pHeader);
    table->addWidget(m_pGrid);

    auto* top = new QHBoxLayout;
    top->addWidget(m_pIcon, 0, Qt::AlignTop);
    top->addLayout(table);
    top->addStretch(1);

    auto* buttons = new QHBoxLayout;
    const struct
    {
        int id;
        const char* text;
    } kButtons[] = {
        {CDDADialog::ID_CALCULATE, "C&alculate"}, {CDDADialog::ID_CLEAR, "C&lear"}, {CDDADialog::ID_OK, "OK"},
        {CDDADialog::ID_CANCEL, "Cancel"},        {IDC_HELP, "&Help"},
    };
    for (const auto& button : kButtons) {
        auto* push = new QPushButton(QString::fromLatin1(button.text), this);
        push->setObjectName(QString::number(button.id));
        push->setAutoDefault(false);
        buttons->addWidget(push);
        if (button.id == IDC_HELP)
            connect(push, &QPushButton::clicked, this, [] { Kit::ShowHelp(0x20000 + IDD); });
        else
            connect(push, &QPushButton::clicked, this, [this, id = button.id] { m_controller.OnCommand(id); });
    }
    Button(CDDADialog::ID_OK)->setDefault(true);

    auto* layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addWidget(m_pPar);
    layout->addWidget(m_pStatus);
    layout->addLayout(buttons);
    layout->setSizeConstraint(QLayout::SetMinimumSize);
    new CSizeBox(*this, {}, QStringLiteral("DDADialog"), true);

    if (m_owner.beginHold) {
        // A request to close the main window meanwhile is Cancel; the
        // window closes once the dialog has gone.
        m_owner.beginHold([this] { m_controller.OnCommand(CDDADialog::ID_CANCEL); });
        m_bHeld = true;
    }
}

CDDAAnalysisDialog::~CDDAAnalysisDialog()
{
    SetWaitCursor(false);
    hide();
    if (m_bHeld && m_owner.endHold)
        m_owner.endHold();
    if (m_owner.window)
        m_owner.window->activateWindow();
}

QPushButton* CDDAAnalysisDialog::Button(int id) const
{
    return findChild<QPushButton*>(QString::number(id), Qt::FindDirectChildrenOnly);
}

void CDDAAnalysisDialog::SetEngineIcon(const QString& /*engineFolder*/)
{
    // Our own picture of the engine: its program carries none on Linux.
    m_pIcon->setPixmap(EngineIcon());
    m_pIcon->show();
}

void CDDAAnalysisDialog::SetGridText(const QString& text)
{
    m_strGrid = text;
    m_strGrid.replace(QStringLiteral("\r\n"), QStringLiteral("\n"));
    if (m_strGrid.endsWith(QLatin1Char('\n')))
        m_strGrid.chop(1);
    // Digits, seat letters and "-" only; a hard break between the lines.
    m_pGrid->setText(QString(m_strGrid).replace(QLatin1Char('\n'), QStringLiteral("\\n")));
}

void CDDAAnalysisDialog::SetParText(const QString& text)
{
    m_pPar->setText(text);
}

void CDDAAnalysisDialog::SetStatusLine(const QString& text)
{
    m_pStatus->setText(text);
}

void CDDAAnalysisDialog::EnableButton(int id, bool enabled)
{
    if (QPushButton* button = Button(id))
        button->setEnabled(enabled);
}

void CDDAAnalysisDialog::SetWaitCursor(bool on)
{
    if (on == m_bWaitCursor)
        return;
    m_bWaitCursor = on;
    if (on)
        QGuiApplication::setOverrideCursor(QCursor(Qt::WaitCursor));
    else
        QGuiApplication::restoreOverrideCursor();
}

void CDDAAnalysisDialog::Show()
{
    show();
    raise();
    activateWindow();
    // A test's hook receives the window in place of the user, once the
    // controller waits for a button.
    if (HasDialogHook())
        QTimer::singleShot(0, this, [this] { HandToTestHook(); });
}

void CDDAAnalysisDialog::HandToTestHook()
{
    const int result = RunModalLoop(
        *this, [this] { return m_controller.m_bRunning != 0; }, [this] { return m_controller.m_nResult; });
    // OK is disabled while a calculation runs: an answer then is Cancel.
    if (m_controller.m_bRunning)
        m_controller.OnCommand(result == CDDADialog::ID_OK && !m_controller.m_nBusy ? CDDADialog::ID_OK
                                                                                     : CDDADialog::ID_CANCEL);
}

void CDDAAnalysisDialog::Focus()
{
    activateWindow();
    if (QPushButton* ok = Button(CDDADialog::ID_OK))
        ok->setFocus();
}

void CDDAAnalysisDialog::reject()
{
    // Escape is Cancel, also while a calculation runs; the window stays
    // until the controller has finished with it.
    if (QPushButton* cancel = Button(CDDADialog::ID_CANCEL); cancel && cancel->isEnabled())
        m_controller.OnCommand(CDDADialog::ID_CANCEL);
}

void CDDAAnalysisDialog::closeEvent(QCloseEvent* event)
{
    event->ignore();
    reject();
}

namespace DDAAnalysisWindows {

void SetOwner(CDDAWindowOwner owner)
{
    Owner() = std::move(owner);
}

bool HasOwner()
{
    return !Owner().window.isNull();
}

std::unique_ptr<CDDADialogWindow> Create(CDDADialog& controller)
{
    if (!HasOwner())
        return nullptr;
    return std::make_unique<CDDAAnalysisDialog>(controller, Owner());
}

} // namespace DDAAnalysisWindows
