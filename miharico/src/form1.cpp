#include "form1.h"
#include "twips.h"

#include <QFont>
#include <QFrame>
#include <QLabel>
#include <QPushButton>

#include <utility>

using namespace Qt::StringLiterals;

namespace miharico {

namespace {

void setTextColour(QWidget *widget, const QColor &colour) {
    QPalette palette = widget->palette();
    palette.setColor(QPalette::WindowText, colour);
    widget->setPalette(palette);
}

QLabel *addLabel(QWidget *form, const QString &name, const QString &caption, const QRect &rect,
                 unsigned int bbggrr) {
    auto *label = new QLabel(caption, form);
    label->setObjectName(name);
    label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label->setGeometry(rect);
    setTextColour(label, colourFromBgr(bbggrr));
    return label;
}

QPushButton *addButton(QWidget *form, const QString &name, const QString &caption,
                       const QRect &rect) {
    auto *button = new QPushButton(caption, form);
    button->setObjectName(name);
    // Return and Enter press the focused button, as Space does.
    button->setAutoDefault(true);
    button->setGeometry(rect);
    return button;
}

// The window is drawn in the designed Japanese UI font; map it to what is installed.
void substituteDesignedFont() {
    static const bool done = [] {
        QFont::insertSubstitutions(u"ＭＳ Ｐゴシック"_s,
                                   {u"IPAPGothic"_s, u"IPA Pゴシック"_s, u"Noto Sans CJK JP"_s});
        return true;
    }();
    Q_UNUSED(done);
}

} // namespace

QColor colourFromBgr(unsigned int bbggrr) {
    return QColor(int(bbggrr & 0xFF), int((bbggrr >> 8) & 0xFF), int((bbggrr >> 16) & 0xFF));
}

Form1::Form1(SystemDirectorySource source, QWidget *parent)
    : QWidget(parent, Qt::Window | Qt::CustomizeWindowHint | Qt::WindowTitleHint |
                          Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
    , m_source(std::move(source)) {
    substituteDesignedFont();
    setObjectName(u"Form1"_s);
    setWindowTitle(u"ミハリコ"_s);
    setFont(QFont(u"ＭＳ Ｐゴシック"_s, 9));
    // The designed size is used for the client area: under a title bar the
    // buttons at the bottom would otherwise be cut off.
    // Fixed, as the window offers no maximise button (under every window manager).
    setFixedSize(twips(3852), twips(3948));
    move(twips(2460), twips(1740)); // a window's position is that of its frame
    buildControls();
    setTabOrder(m_command1, m_command2);
    m_command1->setFocus();
    connect(m_command1, &QPushButton::clicked, this, &Form1::command1Click);
    connect(m_command2, &QPushButton::clicked, this, &QWidget::close);
}

void Form1::buildControls() {
    const QStringList &names = libraryFileNames();
    for (int index = 0; index < LibraryCount; ++index) {
        QRect rect;
        if (index < 7)
            rect = twipsRect(360, 120 + 240 * index, 1815, 255);
        else if (index == 7)
            rect = twipsRect(360, 120 + 240 * index, 1812, 252);
        else if (index < 10)
            rect = twipsRect(360, 2280 + 240 * (index - 8), 1812, 252);
        else
            rect = twipsRect(2280, 120 + 240 * (index - 10), 1812, 252);
        m_label1[index] =
            addLabel(this, u"Label1(%1)"_s.arg(index), names.at(index), rect, UntestedColour);
    }

    // The green rule parts the first eight names of the left column from the last two.
    auto *line1 = new QFrame(this);
    line1->setObjectName(u"Line1"_s);
    line1->setGeometry(twips(360), twips(2160), twips(1800) - twips(360), 1);
    line1->setAutoFillBackground(true);
    QPalette linePalette = line1->palette();
    linePalette.setColor(QPalette::Window, colourFromBgr(LineColour));
    line1->setPalette(linePalette);

    addLabel(this, u"Label2"_s, u"青：ＤＬＬ有り"_s, twipsRect(360, 2880, 1935, 255),
             PresentColour);
    addLabel(this, u"Label3"_s, u"赤：ＤＬＬ無し"_s, twipsRect(360, 3120, 2055, 255),
             MissingColour);
    m_command1 = addButton(this, u"Command1"_s, u"チェック開始"_s, twipsRect(480, 3480, 1215, 375));
    m_command2 = addButton(this, u"Command2"_s, u"終了"_s, twipsRect(2160, 3480, 1215, 375));
}

void Form1::command1Click() {
    const SystemDirectory system = m_source();
    checkLibraries(system.path, system.fileExists, [this](int index, bool found) {
        setTextColour(m_label1[index], colourFromBgr(found ? PresentColour : MissingColour));
    });
}

} // namespace miharico
