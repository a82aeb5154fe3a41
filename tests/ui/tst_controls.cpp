// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The shared controls' rules: avatar colours and initials, the length limit
// of the text field, the path field's scrolling, opacities, pill colours and
// the dark theme reaching a window's children, and check boxes that show
// their box on the dark window.

#include "AccentButton.h"
#include "Aurora.h"
#include "Card.h"
#include "HubField.h"
#include "HubTheme.h"
#include "LinkButton.h"
#include "PathField.h"
#include "Pill.h"
#include "QuietButton.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QScrollArea>
#include <QScrollBar>
#include <QStyleOptionButton>
#include <QStyle>
#include <QTest>
#include <QVBoxLayout>

#include <cmath>

namespace {

// `top`, with its opacity, laid over the opaque `bottom`.
QColor over(const QColor& top, const QColor& bottom)
{
    // Plain alpha compositing; the result is opaque. A half-transparent red of 1.0 over a red of 0
    // gives 0.5.
    const double alpha = top.alphaF();
    return QColor::fromRgbF(float(top.redF() * alpha + bottom.redF() * (1 - alpha)),
                            float(top.greenF() * alpha + bottom.greenF() * (1 - alpha)),
                            float(top.blueF() * alpha + bottom.blueF() * (1 - alpha)));
}

} // namespace

// Each slot with a _data sibling runs once per row of that table.
class TestControls : public QObject {
    Q_OBJECT

private Q_SLOTS:
    void contrast_data()
    {
        QTest::addColumn<QColor>("text");
        QTest::addColumn<QColor>("background");
        // The brightest the window's background gets: the blue glow at its
        // centre over the window colour.
        const QColor window = over(QColor(0x5B, 0x8D, 0xFF, 34), Aurora::void1);
        // The panel colour is translucent, so it is flattened over the card colour before
        // measuring.
        const QColor panel = over(Aurora::panel, Aurora::void2);
        // Each of these text colours is measured against both the window's brightest point and a
        // card.
        const std::pair<const char*, QColor> onWindow[] = {
            {"paper", Aurora::paper},         {"paperSoft", Aurora::paperSoft}, {"paperFaint", Aurora::paperFaint},
            {"bloom", Aurora::bloom},         {"mint", Aurora::mint},           {"ember", Aurora::ember}};
        for (const auto& [name, colour] : onWindow) {
            // addRow builds the row name printf-style from the colour's name.
            QTest::addRow("%s on the window", name) << colour << window;
            QTest::addRow("%s on a card", name) << colour << Aurora::void2;
        }
        // The faintest text sits on cards only.
        QTest::newRow("paperGhost on a card") << Aurora::paperGhost << Aurora::void2;
        QTest::newRow("paperSoft on a panel") << Aurora::paperSoft << panel;
        QTest::newRow("paper on a panel") << Aurora::paper << panel;
        // Pill backgrounds are translucent and are flattened over the card colour first; the text
        // is compared with that result.
        for (const char* kind : {"problem", "go", "ok", "plain"}) {
            const Pill::Colors pill = Pill::colorsFor(QString::fromLatin1(kind));
            QTest::addRow("%s pill", kind) << pill.text << over(pill.background, Aurora::void2);
        }
        // Dark text on the accent fills.
        QTest::newRow("accent label on iris") << Aurora::void1 << Aurora::iris;
        QTest::newRow("accent label on bloom") << Aurora::void1 << Aurora::bloom;
    }

    // Text reaches a contrast of 4.5:1 against what it is drawn on.
    void contrast()
    {
        QFETCH(QColor, text);
        QFETCH(QColor, background);
        // Relative luminance: each sRGB channel is made linear, then the three are weighted, green
        // most.
        const auto luminance = [](const QColor& colour) {
            const auto linear = [](double channel) {
                // Small values lie on the straight segment; larger ones follow the power curve, so
                // 0.5 becomes about 0.214.
                return channel <= 0.04045 ? channel / 12.92 : std::pow((channel + 0.055) / 1.055, 2.4);
            };
            return 0.2126 * linear(colour.redF()) + 0.7152 * linear(colour.greenF()) + 0.0722 * linear(colour.blueF());
        };
        const double lighter = std::max(luminance(text), luminance(background));
        const double darker = std::min(luminance(text), luminance(background));
        // The ratio runs from 1 to 21; the 0.05 added to both keeps black from dividing by zero,
        // so white on black gives 1.05 / 0.05 = 21.
        const double ratio = (lighter + 0.05) / (darker + 0.05);
        // On failure the message shows the ratio to two decimals.
        QVERIFY2(ratio >= 4.5, qPrintable(QString::number(ratio, 'f', 2)));
    }

    void avatarColor_data()
    {
        QTest::addColumn<QString>("id");
        QTest::addColumn<QString>("color");
        // Expected entries worked out by hand from the hash rule.
        QTest::newRow("empty id") << "" << "#3fd5e9";
        QTest::newRow("a") << "a" << "#9db8ff";
        QTest::newRow("b") << "b" << "#ffb46b";
        QTest::newRow("c") << "c" << "#7defc4";
        QTest::newRow("p1a2b3c4d") << "p1a2b3c4d" << "#f49ac1";
        QTest::newRow("p00000000") << "p00000000" << "#3fd5e9";
        QTest::newRow("p12345678") << "p12345678" << "#9db8ff";
        QTest::newRow("pdeadbeef") << "pdeadbeef" << "#f49ac1";
        QTest::newRow("two UTF-16 units") << "😀" << "#f49ac1";
    }

    void avatarColor()
    {
        QFETCH(QString, id);
        QFETCH(QString, color);
        QCOMPARE(Aurora::avatarColor(id).name(), color);
        // Avatar colours are always fully opaque.
        QCOMPARE(Aurora::avatarColor(id).alpha(), 255);
    }

    void initial_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("initial");
        // Surrounding spaces and line breaks are ignored and the first letter is upper-cased.
        QTest::newRow("lower case with spaces around") << "  ana maría \n" << "A";
        QTest::newRow("empty") << "" << "?";
        QTest::newRow("only spaces and line breaks") << " \n\t " << "?";
        QTest::newRow("emoji first") << "😀 Ana" << "😀";
        // Emoji joined by zero-width joiners count as one character and come back whole.
        QTest::newRow("family emoji is one character") << "👨‍👩‍👧 home" << "👨‍👩‍👧";
        QTest::newRow("accented") << "élodie" << "É";
        // The combining accent stays after the upper-cased letter and is not merged into "É".
        QTest::newRow("combining mark stays") << "e\u0301lan" << "E\u0301";
    }

    void initial()
    {
        QFETCH(QString, name);
        QFETCH(QString, initial);
        QCOMPARE(Aurora::initial(name), initial);
    }

    void fieldCutsToPerceivedCharacters_data()
    {
        QTest::addColumn<QString>("pasted");
        QTest::addColumn<QString>("kept");
        // 40 letters, exactly the limit the field gets below.
        const QString ascii = QStringLiteral("abcdefghij").repeated(4);
        QTest::newRow("45 letters") << ascii + "klmno" << ascii;
        // 45 flags, each two surrogate pairs: a cut by code units would split one.
        const QString flag = QStringLiteral("🇲🇽");
        // Each flag is four UTF-16 units, so 40 flags keep 160 units, not 40.
        QTest::newRow("45 flags") << flag.repeated(45) << flag.repeated(40);
        const QString accented = QStringLiteral("e\u0301");
        // Each accent here is two code points, so 40 kept are 80 units.
        QTest::newRow("45 decomposed accents") << accented.repeated(45) << accented.repeated(40);
        QTest::newRow("40 fit") << ascii << ascii;
    }

    void fieldCutsToPerceivedCharacters()
    {
        QFETCH(QString, pasted);
        QFETCH(QString, kept);
        // The limit is 40 perceived characters, not code units.
        HubField field(QStringLiteral("Name"), 40);
        // paste() reads the system clipboard, so the text is placed there first.
        QApplication::clipboard()->setText(pasted);
        field.paste();
        QCOMPARE(field.text(), kept);

        // Typing past the limit keeps it too.
        QTest::keyClicks(&field, QStringLiteral("xyz"));
        // Once the field is full, typed keys are dropped.
        QCOMPARE(field.text(), kept);
    }

    void fieldCutsATypedCharacterInTheMiddle()
    {
        HubField field(QStringLiteral("Name"), 5);
        field.setText(QStringLiteral("abcde"));
        field.setCursorPosition(2);
        // Typing at position 2 of a full five-letter field would make "abXcde"; the last letter
        // goes, giving "abXcd" with the cursor just after X, at 3.
        QTest::keyClicks(&field, QStringLiteral("X"));
        // The text's first five characters stay; the cursor stays where typed.
        QCOMPARE(field.text(), QStringLiteral("abXcd"));
        QCOMPARE(field.cursorPosition(), 3);
    }

    void pathFieldShowsTheEnd()
    {
        QWidget window;
        HubTheme::applyTo(&window);
        // A path far wider than the 300-pixel window.
        auto* field = new PathField(QStringLiteral("/home/ana/Pictures/") + QStringLiteral("Holidays/").repeated(20)
                                        + QStringLiteral("Beach"),
                                    QStringLiteral("Folder"));
        (new QVBoxLayout(&window))->addWidget(field);
        // The width forces a horizontal scroll range.
        window.resize(300, 80);
        window.show();
        // The scroll range settles only once the window is shown.
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        QScrollBar* bar = field->scrollArea()->horizontalScrollBar();
        QVERIFY(bar->maximum() > 0);
        // The bar sits at its maximum, so the path's end is in view.
        QCOMPARE(bar->value(), bar->maximum());

        // Setting a new long path must scroll to its end again.
        field->setPath(QStringLiteral("/media/ana/Drive/") + QStringLiteral("Archive/").repeated(30) + QStringLiteral("Z"));
        QVERIFY(bar->maximum() > 0);
        QCOMPARE(bar->value(), bar->maximum());
        // The accessible description carries the full path.
        QCOMPARE(field->accessibleDescription(), field->path());

        // A short path needs no scrolling.
        field->setPath(QStringLiteral("/tmp"));
        // A maximum of 0 means there is no range to scroll.
        QCOMPARE(bar->maximum(), 0);
    }

    void opacities()
    {
        AccentButton accent(QStringLiteral("Continue"));
        QuietButton quiet(QStringLiteral("Back"), {.ghost = false, .color = Aurora::paper, .height = 40});
        QuietButton ghost(QStringLiteral("Copy"), {.ghost = true, .color = Aurora::paper, .height = 40});
        LinkButton link(QStringLiteral("Learn more"));
        // Enabled and not pressed: fully opaque.
        QCOMPARE(accent.opacity(), 1.0);
        QCOMPARE(quiet.opacity(), 1.0);
        accent.setDown(true);
        link.setDown(true);
        // Pressed: 0.8 for the accent button, 0.7 for the link.
        QCOMPARE(accent.opacity(), 0.8);
        QCOMPARE(link.opacity(), 0.7);
        accent.setEnabled(false);
        quiet.setEnabled(false);
        // The accent button is still down here, so being disabled takes precedence over pressed.
        QCOMPARE(accent.opacity(), 0.35);
        QCOMPARE(quiet.opacity(), 0.4);

        // The drawn fill: the gradient's middle at 0.35 over the window colour.
        accent.setDown(false);
        // Sized to its hint so it draws at its normal size.
        accent.resize(accent.sizeHint());
        QImage image(accent.size(), QImage::Format_ARGB32);
        // The image is filled with the window colour so the translucent fill blends over it.
        image.fill(Aurora::void1);
        accent.render(&image, {}, {}, QWidget::DrawChildren);
        // A pixel near the top, in the middle.
        const QColor drawn = image.pixelColor(accent.width() / 2, 3);
        // Each channel averages the gradient's two ends; for red, (91 + 63) / 2 = 77.
        const QColor middle((0x5B + 0x3F) / 2, (0x8D + 0xD5) / 2, (0xFF + 0xE9) / 2);
        // 0.35 of the fill over 0.65 of the background; red gives 0.35 × 77 + 0.65 × 6 ≈ 31.
        const auto blend = [](int top, int bottom) { return qRound(0.35 * top + 0.65 * bottom); };
        // A tolerance of 4 levels covers rounding; green is not checked.
        QVERIFY2(qAbs(drawn.red() - blend(middle.red(), 0x06)) <= 4, qPrintable(drawn.name()));
        QVERIFY2(qAbs(drawn.blue() - blend(middle.blue(), 0x1A)) <= 4, qPrintable(drawn.name()));

        // Ghost buttons in paper draw their label softer, and are smaller.
        QCOMPARE(ghost.labelColor(), Aurora::paperSoft);
        QCOMPARE(quiet.labelColor(), Aurora::paper);
        // The ghost button is 28 high even though it was built with 40.
        QCOMPARE(ghost.sizeHint().height(), 28);
        QCOMPARE(quiet.sizeHint().height(), 40);
    }

    void pillKinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QColor>("background");
        QTest::addColumn<QColor>("text");
        // Translucent backgrounds paired with opaque text colours.
        QTest::newRow("problem") << "problem" << QColor(0xFF, 0xB4, 0x6B, 41) << QColor(0xFF, 0xB4, 0x6B);
        QTest::newRow("warn looks like problem") << "warn" << QColor(0xFF, 0xB4, 0x6B, 41) << QColor(0xFF, 0xB4, 0x6B);
        QTest::newRow("go") << "go" << QColor(0x2A, 0x3A, 0x5A) << QColor(0xCF, 0xE0, 0xFF);
        QTest::newRow("ok") << "ok" << QColor(0x7D, 0xEF, 0xC4, 38) << QColor(0x7D, 0xEF, 0xC4);
        QTest::newRow("plain") << "plain" << QColor(0xEF, 0xF6, 0xFD, 13) << QColor(0x9F, 0xB3, 0xCC);
        // "Warn" with a capital W falls back to plain, so kinds are matched case-sensitively.
        QTest::newRow("unknown looks like plain") << "Warn" << QColor(0xEF, 0xF6, 0xFD, 13) << QColor(0x9F, 0xB3, 0xCC);
        QTest::newRow("empty looks like plain") << "" << QColor(0xEF, 0xF6, 0xFD, 13) << QColor(0x9F, 0xB3, 0xCC);
    }

    void pillKinds()
    {
        QFETCH(QString, kind);
        QFETCH(QColor, background);
        QFETCH(QColor, text);
        // The extra parentheses keep the braced initializer's comma from splitting the macro's
        // arguments.
        QCOMPARE(Pill::colorsFor(kind), (Pill::Colors{background, text}));
        // It keeps its ideal size.
        Pill pill(QStringLiteral("Needs pairing"), kind);
        // A fixed policy and a minimum hint equal to the hint stop layouts from shrinking the pill
        // and cutting its text.
        QCOMPARE(pill.sizePolicy().horizontalPolicy(), QSizePolicy::Fixed);
        QCOMPARE(pill.minimumSizeHint(), pill.sizeHint());
    }

    void themeReachesChildrenButNotDialogs()
    {
        // A desktop style other than Fusion, as a light desktop theme would be.
        QApplication::setStyle(QStringLiteral("Windows"));
        // Read after the style switch, so this is the desktop's palette.
        const QPalette desktop = QApplication::palette();
        QWidget window;
        HubTheme::applyTo(&window);
        auto* inner = new QWidget(&window);
        auto* box = new QCheckBox(QStringLiteral("Keep"), inner);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        // The theme reaches a grandchild: its style and its palette's window and text colours.
        QCOMPARE(box->style(), HubTheme::style());
        QCOMPARE(box->palette().color(QPalette::Window), Aurora::void1);
        QCOMPARE(box->palette().color(QPalette::WindowText), Aurora::paper);

        // A dialog over the window, and what it holds, keep the desktop's look.
        QWidget dialog(&window, Qt::Dialog);
        auto* button = new QCheckBox(QStringLiteral("OK"), &dialog);
        // The dialog and its check box take the application's style and the desktop palette
        // instead of the theme.
        HubTheme::useDesktopLook(&dialog);
        QCOMPARE(dialog.style(), QApplication::style());
        QCOMPARE(button->style(), QApplication::style());
        QCOMPARE(button->palette().color(QPalette::Window), desktop.color(QPalette::Window));
        // Fusion is put back so later slots run under it.
        QApplication::setStyle(QStringLiteral("Fusion"));
    }

    void checkBoxShowsItsBox_data()
    {
        QTest::addColumn<bool>("checked");
        QTest::addColumn<bool>("focused");
        QTest::newRow("unchecked") << false << false;
        QTest::newRow("unchecked, focused") << false << true;
        QTest::newRow("checked") << true << false;
        QTest::newRow("checked, focused") << true << true;
    }

    // The box's outline stands out from the card it sits on, whatever its
    // state: Fusion's own outline, a shade of the window colour, did not.
    void checkBoxShowsItsBox()
    {
        QFETCH(bool, checked);
        QFETCH(bool, focused);
        QWidget window;
        HubTheme::applyTo(&window);
        auto* layout = new QVBoxLayout(&window);
        auto* card = new Card(18);
        layout->addWidget(card);
        auto* box = new QCheckBox(QStringLiteral("Keep this computer awake"));
        auto* other = new QCheckBox(QStringLiteral("Other"));
        card->layout()->addWidget(box);
        card->layout()->addWidget(other);
        box->setChecked(checked);
        window.show();
        QVERIFY(QTest::qWaitForWindowExposed(&window));
        (focused ? box : other)->setFocus(Qt::TabFocusReason);
        // Focus arrives through the event loop, so this polls; in the unfocused rows focus goes to
        // the other box.
        QTRY_COMPARE(box->hasFocus(), focused);

        QStyleOptionButton option;
        option.initFrom(box);
        // The indicator's rectangle as the style lays it out for this box.
        const QRect indicator = box->style()->subElementRect(QStyle::SE_CheckBoxIndicator, &option, box);
        const QImage drawn = box->grab().toImage();
        // The box's left edge, down its middle third: each pixel of the
        // outline differs clearly from the card.
        int strongest = 0;
        // The first four columns from the indicator's left edge, at its vertical centre; the
        // largest difference counts.
        for (int x = indicator.left(); x < indicator.left() + 4; ++x) {
            const QColor pixel = drawn.pixelColor(x, indicator.center().y());
            // qGray gives a weighted grey level from 0 to 255, compared with the card's.
            strongest = std::max(strongest, std::abs(qGray(pixel.rgb()) - qGray(Aurora::void2.rgb())));
        }
        // The outline must differ from the card by more than 60 of 255 levels.
        QVERIFY2(strongest > 60, qPrintable(QString::number(strongest)));
    }
};

// QTEST_MAIN builds the QApplication that the widgets need.
QTEST_MAIN(TestControls)
#include "tst_controls.moc"
