// The catalogue built twice in this program: with the default width and with a wider window,
// each in its own namespace, so that every entry can be compared across the two.
#include "APP/GUI_Header.h"
#undef GUI_HEADER_H
#undef KOLVANE_MAIN_WINDOW_WIDTH
// The second include only produces a separate copy because the include guard and the width macro
// were both undefined just above. With the width redefined to 1250, the header is read again and
// yields the wide namespace next to the narrow one, so both builds can be compared inside one
// program.
#define KOLVANE_MAIN_WINDOW_WIDTH 1250
#include "APP/GUI_Header.h"

#include <QtTest>

namespace narrow = UI_Header::width_1050;
namespace wide = UI_Header::width_1250;

// Every whole-number entry.
// clang-format off
#define KOLVANE_INT_ENTRIES(X) \
    X(MAJOR) X(FEATURE) X(MINOR) X(BODY_FONT_SIZE) X(BODY_SMALL_FONT_SIZE) X(HEADER_FONT_SIZE) \
    X(LOGBOX_FONT_SIZE) X(UI_BOLD) X(UI_REGULAR) X(ICON_SIZE) X(MINI_ICON_SIZE) \
    X(LOGBOX_BUTTON_SIZE) X(MAIN_WINDOW_WIDTH) X(MAIN_WINDOW_HEIGHT) X(TITLE_FRAME_HEIGHT) \
    X(H_LINE_X) X(H_LINE_Y) X(H_LINE_HEIGHT) X(CONTROL_FRAME_HEIGHT) X(CONTROL_BODY_WIDTH) \
    X(CONTROL_BODY_HEIGHT) X(CONTROL_INPUT_WIDTH) X(CONTROL_INPUT_HEIGHT) \
    X(CONTROL_HEADER_WIDTH) X(CONTROL_HEADER_HEIGHT) X(INPUT_LABEL_Y) X(VLINE_Y) X(VLINE_WIDTH) \
    X(VLINE_HEIGHT) X(CONNECT_BUTTON_X) X(CONNECT_BUTTON_Y) X(CONNECT_BUTTON_WIDTH) \
    X(CONNECT_BUTTON_HEIGHT) X(DISCONNECT_BUTTON_X) X(DISCONNECT_BUTTON_Y) \
    X(DISCONNECT_BUTTON_WIDTH) X(DISCONNECT_BUTTON_HEIGHT) X(PORT_LABEL_X) X(VLINE1_X) \
    X(SWEEP_BUTTON_X) X(SWEEP_BUTTON_Y) X(SWEEP_BUTTON_WIDTH) X(SWEEP_BUTTON_HEIGHT) X(VLINE2_X) \
    X(CONTROL_HEADER_X) X(FS_VOUT_LABEL_X) X(FS_VOUT_LABEL_Y) X(FS_VOUT_SPBOX_X) \
    X(FS_VOUT_SPBOX_Y) X(FS_VOUT_SPBOX_MAX) X(FS_VOUT_SPBOX_VAL) X(VOUT_IN_LABEL_X) \
    X(VOUT_IN_LABEL_Y) X(VOUT_IN_SPBOX_X) X(VOUT_IN_SPBOX_Y) X(VOUT_IN_SPBOX_MIN) \
    X(VOUT_IN_SPBOX_MAX) X(VOUT_IN_SPBOX_VAL) X(PPC_IN_LABEL_X) X(PPC_IN_LABEL_Y) \
    X(PPC_IN_SPBOX_X) X(PPC_IN_SPBOX_Y) X(PPC_IN_SPBOX_MIN) X(PPC_IN_SPBOX_MAX) \
    X(PPC_IN_SPBOX_VAL) X(VLINE4_X) X(HEX_BUTTON_X) X(HEX_BUTTON_Y) X(HEX_BUTTON_WIDTH) \
    X(HEX_BUTTON_HEIGHT) X(HEX_LABEL_X) X(HALVERN_LOGO_X) X(HALVERN_LOGO_Y) \
    X(HALVERN_LOGO_WIDTH) X(HALVERN_LOGO_HEIGHT) X(PPC_LOGO_X) X(PPC_LOGO_Y) X(PPC_LOGO_WIDTH) \
    X(PPC_LOGO_HEIGHT) X(VLINE3_X) X(GRAPH_FRAME_X) X(GRAPH_FRAME_Y) X(GRAPH_FRAME_WIDTH) \
    X(GRAPH_FRAME_HEIGHT) X(GRAPH_WIDGET_X) X(GRAPH_WIDGET_Y) X(GRAPH_WIDGET_WIDTH) \
    X(GRAPH_WIDGET_HEIGHT) X(VP_AXIS_X_MIN) X(VP_AXIS_X_MAX) X(VP_AXIS_X_TICK) X(VP_AXIS_Y_MIN) \
    X(VP_AXIS_Y_MAX) X(VP_AXIS_Y_TICK) X(VP_SCATTER_MARK_SIZE) X(OUTPUT_FRAME_X) \
    X(OUTPUT_FRAME_Y) X(OUTPUT_FRAME_WIDTH) X(OUTPUT_FRAME_HEIGHT) X(VOUT_OUT_VALUE_LABEL_X) \
    X(VOUT_OUT_LABEL_Y) X(VOUT_OUT_VALUE_LABEL_Y) X(VOUT_OUT_VALUE_LABEL_WIDTH) \
    X(PPC_OUT_VALUE_LABEL_X) X(PPC_OUT_LABEL_Y) X(PPC_OUT_VALUE_LABEL_Y) \
    X(PPC_OUT_VALUE_LABEL_WIDTH) X(LOGBOX_FRAME_X) X(LOGBOX_FRAME_Y) X(LOGBOX_FRAME_WIDTH) \
    X(LOGBOX_FRAME_HEIGHT) X(LOGBOX_LABEL_X) X(LOGBOX_LABEL_Y) X(LOGBOX_TEXTEDIT_X) \
    X(LOGBOX_TEXTEDIT_Y) X(LOGBOX_TEXTEDIT_WIDTH) X(LOGBOX_TEXTEDIT_HEIGHT) X(CLEAR_BUTTON_X) \
    X(CLEAR_BUTTON_Y) X(VERBOSE_BUTTON_X) X(VERBOSE_BUTTON_Y) X(EXPORT_BUTTON_X) \
    X(EXPORT_BUTTON_Y) X(VERSION_LABEL_X) X(VERSION_LABEL_Y) X(VERSION_LABEL_WIDTH) \
    X(VERSION_LABEL_HEIGHT) X(PORT_WINDOW_WIDTH) X(PORT_WINDOW_HEIGHT) X(PORT_W_LABEL_X) \
    X(PORT_W_LABEL_Y) X(PORT_W_LABEL_WIDTH) X(SETTINGS_LABEL_HEIGHT) X(PORT_COMBO_X) \
    X(PORT_COMBO_Y) X(SETTINGS_INPUT_WIDTH) X(SETTINGS_INPUT_HEIGHT) X(CONNECT_W_BUTTON_X) \
    X(CONNECT_W_BUTTON_Y) X(CONNECT_W_BUTTON_WIDTH) X(CONNECT_W_BUTTON_HEIGHT) X(HEX_WINDOW_X) \
    X(HEX_WINDOW_Y) X(HEX_FRAME_WIDTH) X(HEX_FRAME_HEIGHT) X(TARGET_LABEL_X) X(TARGET_LABEL_Y) \
    X(TARGET_LABEL_WIDTH) X(TARGET_LABEL_HEIGHT) X(PORT_H_LABEL_X) X(PORT_H_LABEL_Y) \
    X(PORT_H_LABEL_WIDTH) X(BAUD_LABEL_X) X(BAUD_LABEL_Y) X(BAUD_LABEL_WIDTH) X(CLI_LABEL_X) \
    X(CLI_LABEL_Y) X(CLI_LABEL_WIDTH) X(CONF_LABEL_X) X(CONF_LABEL_Y) X(CONF_LABEL_WIDTH) \
    X(HEX_H_LABEL_X) X(HEX_H_LABEL_Y) X(HEX_H_LABEL_WIDTH) X(TARGET_COMBO_X) X(TARGET_COMBO_Y) \
    X(TARGET_COMBO_WIDTH) X(PORT_H_COMBO_X) X(PORT_H_COMBO_Y) X(PORT_H_COMBO_WIDTH) \
    X(BAUD_RATE_COMBO_X) X(BAUD_RATE_COMBO_Y) X(BAUD_RATE_COMBO_WIDTH) X(BAUD_RATE_COMBO_HEIGHT) \
    X(CLI_LINEEDIT_X) X(CLI_LINEEDIT_Y) X(CLI_LINEEDIT_WIDTH) X(CLI_LINEEDIT_HEIGHT) \
    X(CLI_BUTTON_X) X(CLI_BUTTON_Y) X(CLI_BUTTON_WIDTH) X(CLI_BUTTON_HEIGHT) X(CONF_LINEEDIT_X) \
    X(CONF_LINEEDIT_Y) X(CONF_LINEEDIT_WIDTH) X(CONF_LINEEDIT_HEIGHT) X(CONF_BUTTON_X) \
    X(CONF_BUTTON_Y) X(CONF_BUTTON_WIDTH) X(CONF_BUTTON_HEIGHT) X(HEX_H_LINEEDIT_X) \
    X(HEX_H_LINEEDIT_Y) X(HEX_H_LINEEDIT_WIDTH) X(HEX_H_LINEEDIT_HEIGHT) X(HEX_H_BUTTON_X) \
    X(HEX_H_BUTTON_Y) X(HEX_H_BUTTON_WIDTH) X(HEX_H_BUTTON_HEIGHT) X(LOAD_BUTTON_X) \
    X(LOAD_BUTTON_Y) X(LOAD_BUTTON_WIDTH) X(LOAD_BUTTON_HEIGHT)
// clang-format on

class tst_ui_header : public QObject {
    Q_OBJECT
private slots:
    // QtTest runs these private slots in the order they are declared. It pairs each slot ending in
    // _data with the test slot of the same name, and that test runs once per row the _data slot
    // adds.
    void derived_positions_data();
    void derived_positions();
    void wider_window_moves_only_the_right_entries();
    void texts_and_sequences();
    void logbox_button_styles();
    void shared_button_styles();
    void focus_and_tool_tip_rules_data();
    void focus_and_tool_tip_rules();
};

// Fixes literal values for the narrow build only. The wide build is checked against it by offset
// in wider_window_moves_only_the_right_entries, so these rows also anchor the wide values.
void tst_ui_header::derived_positions_data() {
    QTest::addColumn<int>("value");
    QTest::addColumn<int>("expected");
    // Each row holds its label, the entry's compiled value and the expected literal. The label
    // string is typed by hand, so a wrong label only mislabels a failure and does not change what
    // is compared.
    const QList<QPair<const char *, QPair<int, int>>> rows = {
        {"VLINE1_X", {narrow::VLINE1_X, 80}},
        {"VLINE2_X", {narrow::VLINE2_X, 160}},
        {"CONTROL_HEADER_X", {narrow::CONTROL_HEADER_X, 170}},
        {"FS_VOUT_LABEL_X", {narrow::FS_VOUT_LABEL_X, 170}},
        {"FS_VOUT_SPBOX_X", {narrow::FS_VOUT_SPBOX_X, 310}},
        {"FS_VOUT_SPBOX_Y", {narrow::FS_VOUT_SPBOX_Y, 28}},
        {"VOUT_IN_LABEL_X", {narrow::VOUT_IN_LABEL_X, 390}},
        {"VOUT_IN_SPBOX_X", {narrow::VOUT_IN_SPBOX_X, 530}},
        {"VOUT_IN_SPBOX_Y", {narrow::VOUT_IN_SPBOX_Y, 15}},
        {"PPC_IN_LABEL_X", {narrow::PPC_IN_LABEL_X, 390}},
        {"PPC_IN_LABEL_Y", {narrow::PPC_IN_LABEL_Y, 50}},
        {"PPC_IN_SPBOX_X", {narrow::PPC_IN_SPBOX_X, 530}},
        {"PPC_IN_SPBOX_Y", {narrow::PPC_IN_SPBOX_Y, 45}},
        {"VLINE4_X", {narrow::VLINE4_X, 625}},
        {"HEX_BUTTON_X", {narrow::HEX_BUTTON_X, 635}},
        {"HEX_LABEL_X", {narrow::HEX_LABEL_X, 625}},
        {"HALVERN_LOGO_X", {narrow::HALVERN_LOGO_X, 900}},
        {"PPC_LOGO_X", {narrow::PPC_LOGO_X, 750}},
        {"VLINE3_X", {narrow::VLINE3_X, 880}},
        {"GRAPH_FRAME_WIDTH", {narrow::GRAPH_FRAME_WIDTH, 1040}},
        {"GRAPH_WIDGET_WIDTH", {narrow::GRAPH_WIDGET_WIDTH, 1030}},
        {"OUTPUT_FRAME_X", {narrow::OUTPUT_FRAME_X, 770}},
        {"VOUT_OUT_VALUE_LABEL_Y", {narrow::VOUT_OUT_VALUE_LABEL_Y, 5}},
        {"PPC_OUT_LABEL_Y", {narrow::PPC_OUT_LABEL_Y, 10}},
        {"PPC_OUT_VALUE_LABEL_Y", {narrow::PPC_OUT_VALUE_LABEL_Y, 5}},
        {"LOGBOX_FRAME_WIDTH", {narrow::LOGBOX_FRAME_WIDTH, 1040}},
        {"LOGBOX_TEXTEDIT_WIDTH", {narrow::LOGBOX_TEXTEDIT_WIDTH, 1020}},
        {"CLEAR_BUTTON_X", {narrow::CLEAR_BUTTON_X, 890}},
        {"VERBOSE_BUTTON_X", {narrow::VERBOSE_BUTTON_X, 930}},
        {"EXPORT_BUTTON_X", {narrow::EXPORT_BUTTON_X, 970}},
        {"VERSION_LABEL_X", {narrow::VERSION_LABEL_X, 880}},
    };
    // Every value is a constant read at compile time. A renamed or removed entry therefore breaks
    // the build instead of failing a row.
    for (const auto &row : rows)
        QTest::newRow(row.first) << row.second.first << row.second.second;
}

void tst_ui_header::derived_positions() {
    QFETCH(int, value);
    QFETCH(int, expected);
    // On a mismatch QCOMPARE reports both numbers under the row's label, for example VLINE3_X with
    // its actual value and 880.
    QCOMPARE(value, expected);
}

// The two builds differ only in window width, 1250 minus 1050, so an entry that follows the width
// must move by exactly 200 and every other entry must not move at all.
void tst_ui_header::wider_window_moves_only_the_right_entries() {
    // Lists exactly the entries expected to shift. For example, VLINE3_X is 880 in the narrow
    // build, so it must be 1080 in the wide one.
    const QSet<QString> follow_width = {
        "MAIN_WINDOW_WIDTH",     "HALVERN_LOGO_X",     "PPC_LOGO_X",       "VLINE3_X",
        "GRAPH_FRAME_WIDTH",     "GRAPH_WIDGET_WIDTH", "OUTPUT_FRAME_X",   "LOGBOX_FRAME_WIDTH",
        "LOGBOX_TEXTEDIT_WIDTH", "CLEAR_BUTTON_X",     "VERBOSE_BUTTON_X", "EXPORT_BUTTON_X",
        "VERSION_LABEL_X"};
    QStringList moved;
    int checked = 0;
// Expands once per entry name. A shift of 200 records the name; any other nonzero shift fails at
// once with that name as the message. The int casts make the subtraction plain integer arithmetic
// whatever type each entry is declared with.
#define KOLVANE_COMPARE_ENTRY(name)                                                                \
    {                                                                                              \
        ++checked;                                                                                 \
        const int shift = int(wide::name) - int(narrow::name);                                     \
        if (shift == 200)                                                                          \
            moved << QStringLiteral(#name);                                                        \
        else                                                                                       \
            QVERIFY2(shift == 0, #name);                                                           \
    }
    // Runs the comparison over every name in the whole-number list, so an entry added to the
    // header but not to that list is never checked here.
    KOLVANE_INT_ENTRIES(KOLVANE_COMPARE_ENTRY)
#undef KOLVANE_COMPARE_ENTRY
    QVERIFY(checked > 200);
    // Compares as sets, so the order of names does not matter. An entry that moves by 200 without
    // being listed fails here, and so does a listed entry that stays put.
    QCOMPARE(QSet<QString>(moved.begin(), moved.end()), follow_width);
    // This entry is not a whole number, so it is kept out of the list and checked on its own: it
    // must not change with the width.
    QCOMPARE(wide::FS_VOUT_SPBOX_MIN, narrow::FS_VOUT_SPBOX_MIN);
}

// Checks the narrow build only; none of these texts or lists shift by 200, so the narrow values
// stand for both builds.
void tst_ui_header::texts_and_sequences() {
    using namespace narrow;
    QCOMPARE(MAJOR, 1);
    QCOMPARE(FEATURE, 2);
    QCOMPARE(MINOR, 3);
    // The one fractional entry checked directly, against the literal 0.1.
    QCOMPARE(FS_VOUT_SPBOX_MIN, 0.1);
    QCOMPARE(QString::fromUtf8(PORT_LABEL_TEXT), QStringLiteral("Port :"));
    QCOMPARE(QString::fromUtf8(MAIN_WINDOW_TITLE), QStringLiteral("Kolvane PPC Control"));
    // In the C++ literal each doubled backslash is a single backslash, so the expected text is an
    // ordinary Windows path.
    QCOMPARE(
        QString::fromUtf8(CLI_LINEEDIT_PLACEHOLDER),
        QStringLiteral("C:\\Program Files (x86)\\Arduino\\hardware\\tools\\avr\\bin\\avrdude.exe"));
    // Both windows must show the same text for this label.
    QCOMPARE(QString::fromUtf8(HEX_H_LABEL_NAME), QString::fromUtf8(HEX_LABEL_NAME));
    QStringList targets;
    // Iterating with a range for requires the entry to be an array or range of C strings. The list
    // compared below fixes both the order and the count at two.
    for (const char *item : TARGET_COMBO_ITEM)
        targets << QString::fromUtf8(item);
    QCOMPARE(targets, QStringList({"ATmega328P", "MerrowX"}));
    // The combo's default text must equal its first item.
    QCOMPARE(targets.first(), QString::fromUtf8(TARGET_COMBO_TEXT));
    QStringList rates;
    for (const char *item : BAUD_RATE_COMBO_ITEMS)
        rates << QString::fromUtf8(item);
    // Order matters: QStringList comparison is element by element, so a reordered rate list fails.
    QCOMPARE(rates, QStringList({"2400", "4800", "9600", "19200", "38400", "57600", "115200"}));
    // Unlike the target combo, the baud combo's default is its last item, "115200".
    QCOMPARE(rates.last(), QString::fromUtf8(BAUD_RATE_COMBO_TEXT));
}

// The sheets are compared character for character, so spacing counts, including the double space
// inside the tool-tip rule. So does the order of rules: the normal style has focus, then tool-tip,
// then disabled, while the selected style has tool-tip, then hover, then focus.
void tst_ui_header::logbox_button_styles() {
    const QString tooltip =
        QStringLiteral("QToolTip {color: #000000; background-color: #ffffff;  border: 1px;}");
    const QString focus = QStringLiteral("QPushButton:focus{border-style: solid; border-width: "
                                         "2px; border-color: rgb(255, 140, 0);}");
    QCOMPARE(QString::fromUtf8(narrow::LOGBOX_BUTTON_STYLE),
             QStringLiteral("QPushButton{background-color: rgba(230, 230, 230, 250);border-style: "
                            "solid; border-color: rgb(180, 180, 180);border-radius: 3px; "
                            "border-width: 1px;}QPushButton:hover{background-color: rgb(220, 220, "
                            "220);}") +
                 focus + tooltip +
                 QStringLiteral("QPushButton:disabled{background-color: rgba(230, 230, 230, 180); "
                                "border-color: rgba(130, 130, 130, 120); color: rgba(50, 50, 50, "
                                "100);}"));
    QCOMPARE(QString::fromUtf8(narrow::LOGBOX_BUTTON_SELECTED_STYLE),
             QStringLiteral("QPushButton{background-color: rgb(170, 170, 170);border-style: solid; "
                            "border-color: rgb(130, 130, 130); border-radius: 3px; border-width: "
                            "1px;}") +
                 tooltip +
                 QStringLiteral("QPushButton:hover{background-color: rgb(180, 180, 180);}") +
                 focus);
}

// Several button sheets are checked against the connect sheet, the last rule of which is the
// tool-tip rule.
void tst_ui_header::shared_button_styles() {
    using namespace narrow;
    const QString blue = QString::fromUtf8(CONNECT_BUTTON_STYLE);
    QVERIFY(blue.endsWith(
        QStringLiteral("QToolTip {color: #000000; background-color: #ffffff;  border: 1px;}")));
    // The disconnect and hex buttons must share the connect sheet exactly.
    QCOMPARE(QString::fromUtf8(DISCONNECT_BUTTON_STYLE), blue);
    QCOMPARE(QString::fromUtf8(HEX_BUTTON_STYLE), blue);
    // The load button: the blue rules, then its disabled rule before the tool-tip rule.
    const QString load = QString::fromUtf8(LOAD_BUTTON_STYLE);
    // The offset of the tool-tip rule splits the connect sheet into its button rules and its
    // trailing tip rule. The check above has already failed if there is no tip rule, so this
    // offset is never -1 here.
    const int tooltip_at = blue.indexOf(QStringLiteral("QToolTip"));
    // The load sheet must repeat every connect rule up to that offset unchanged.
    QVERIFY(load.startsWith(blue.left(tooltip_at)));
    // At that same offset the load sheet continues with its disabled rule instead of the tip rule.
    QVERIFY(load.mid(tooltip_at).startsWith(QStringLiteral("QPushButton:disabled{")));
    // The header sheet ends with a declaration and a trailing space rather than a closing brace,
    // so it is a bare declaration list and is left out of the rule checks below.
    QVERIFY(QString::fromUtf8(HEADER_STYLE).endsWith(QStringLiteral("5px; ")));
}

// One row per sheet. An empty focused selector marks a window or container sheet, which gets no
// focus check.
void tst_ui_header::focus_and_tool_tip_rules_data() {
    using namespace narrow;
    QTest::addColumn<QString>("sheet");
    QTest::addColumn<QString>("focused"); // the selector that gets the focus border, if any
    QTest::addColumn<bool>("tool_tip");   // whether the sheet has a tool-tip rule
    const QString button = QStringLiteral("QPushButton");
    // Each row pairs a label with the sheet text and the selector expected to carry the focus
    // border.
    const QList<QPair<const char *, QPair<const char *, QString>>> rows = {
        {"CONNECT_BUTTON_STYLE", {CONNECT_BUTTON_STYLE, button}},
        {"SWEEP_BUTTON_STYLE", {SWEEP_BUTTON_STYLE, button}},
        {"SWEEP_BUTTON_STOP_STYLE", {SWEEP_BUTTON_STOP_STYLE, button}},
        {"LOAD_BUTTON_STYLE", {LOAD_BUTTON_STYLE, button}},
        {"CLI_BUTTON_STYLE", {CLI_BUTTON_STYLE, button}},
        {"LOGBOX_BUTTON_STYLE", {LOGBOX_BUTTON_STYLE, button}},
        {"LOGBOX_BUTTON_SELECTED_STYLE", {LOGBOX_BUTTON_SELECTED_STYLE, button}},
        {"CLI_LINEEDIT_STYLE", {CLI_LINEEDIT_STYLE, QStringLiteral("QLineEdit")}},
        {"LOGBOX_STYLE", {LOGBOX_STYLE, QStringLiteral("QTextEdit")}},
        {"TRANSPARENT_STYLE", {TRANSPARENT_STYLE, QString()}},
        {"PORT_WINDOW_STYLE", {PORT_WINDOW_STYLE, QString()}},
        {"HEX_WINDOW_STYLE", {HEX_WINDOW_STYLE, QString()}},
        {"MAIN_FRAME_STYLE", {MAIN_FRAME_STYLE, QString()}},
    };
    for (const auto &row : rows) {
        const QString name = QString::fromUtf8(row.first);
        // The tool-tip flag is derived from the label: it is false for any name containing
        // LINEEDIT and for LOGBOX_STYLE, and true for all the others. For example,
        // CLI_LINEEDIT_STYLE expects no tip rule while CLI_BUTTON_STYLE does.
        QTest::newRow(row.first) << QString::fromUtf8(row.second.first) << row.second.second
                                 << !(name.contains(QStringLiteral("LINEEDIT")) ||
                                      name == QStringLiteral("LOGBOX_STYLE"));
    }
}

// Focus shows as an orange border; window and container backgrounds, which reach every widget
// inside, are followed by a tool-tip rule of their own, so that tips are not painted with them.
void tst_ui_header::focus_and_tool_tip_rules() {
    // The columns are fetched by the names and types declared in the _data slot; a mismatch in
    // either fails the row.
    QFETCH(QString, sheet);
    QFETCH(QString, focused);
    QFETCH(bool, tool_tip);
    // Only widget sheets are checked for the orange focus border, and it must be spelled exactly
    // as given, attached to the row's own selector.
    if (!focused.isEmpty()) {
        QVERIFY(sheet.contains(focused + QStringLiteral(":focus{border-style: solid; border-width: "
                                                        "2px; border-color: rgb(255, 140, 0);}")));
    }
    // indexOf returns -1 when the sheet has no tool-tip rule.
    const int tip_rule = sheet.indexOf(QStringLiteral("QToolTip"));
    // Uses greater than zero, so a sheet that starts with its tool-tip rule counts as having none.
    // A tip rule must come after at least one other rule.
    QCOMPARE(tip_rule > 0, tool_tip);
    if (tool_tip) {
        // The tip rule must be followed by a background-color of its own. If the last QWidget rule
        // is absent, lastIndexOf gives -1 and the ordering check passes.
        QVERIFY(sheet.indexOf(QStringLiteral("background-color"), tip_rule) > tip_rule);
        // Of two rules of the same weight the later wins: the tip's after the background's.
        QVERIFY(sheet.lastIndexOf(QStringLiteral("QWidget{")) < tip_rule);
    }
    // A sheet of rules only: declarations outside braces would make the whole sheet invalid.
    QVERIFY(sheet.trimmed().endsWith(QLatin1Char('}')));
}

// Builds main without an application object, which is enough because the tests only compare
// constants and strings and create no widgets.
QTEST_APPLESS_MAIN(tst_ui_header)
#include "tst_ui_header.moc"
