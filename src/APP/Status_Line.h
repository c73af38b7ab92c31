#pragma once

// One line above the log with the connection (port, firmware, state), the
// window's last short message, the optional VOUT1 limit of writes (kept in
// the settings, off until the user sets it), and the ways to the last
// acknowledged code and to the sweep results, each with its shortcut.

#include <QColor>
#include <QString>
#include <QWidget>

#include <optional>

class Elided_Label;
class Setup_Menu;
class QCheckBox;
class QDoubleSpinBox;
class QLabel;
class QProgressBar;
class QPushButton;

class Status_Line : public QWidget {
    Q_OBJECT
public:
    enum class State { Not_Connected, Waiting, Connected };

    static constexpr int X = 100;
    static constexpr int Y = 3;
    static constexpr int HEIGHT = 24;

    // Placed in the log frame's top row, right of its title; the shortcuts
    // work anywhere in the window.
    explicit Status_Line(QWidget *log_frame);

    // round_trip_ms: the board's measured median round trip, shown once known.
    void Set_State(State state, const QString &port, const QString &firmware,
                   double round_trip_ms = 0);
    State Current_State() const { return state_; }
    QString State_Text() const;
    // The short message beside the state; stays until the next, or until
    // Clear. Its colour is darkened where needed to stay legible (4.5:1).
    void Say(const QString &message, const QColor &colour = Qt::black);
    void Clear();
    QString Message() const;
    // The colour a message said in colour is shown in.
    static QColor Legible(const QColor &colour);
    // WCAG contrast ratio of two opaque colours, 1 to 21.
    static double Contrast(const QColor &a, const QColor &b);
    static const QColor MESSAGE_BACKGROUND;

    // A running sweep: code n of total, its time so far and the time left;
    // total 0 hides it.
    void Set_Progress(int done, int total, double elapsed_s);
    QProgressBar *Progress() const { return progress_; }
    QLabel *Message_Label() const;

    // The limit when it is on.
    std::optional<double> Vout_Limit() const;
    void Set_Vout_Limit(std::optional<double> limit);

    QPushButton *Results_Button() const { return results_button_; }
    QPushButton *Back_Button() const { return back_button_; }
    Setup_Menu *Setups() const { return setup_menu_; }
    QCheckBox *Limit_Check() const { return limit_check_; }
    QDoubleSpinBox *Limit_Box() const { return limit_box_; }

    static const QString KEY_LIMIT_ON;
    static const QString KEY_LIMIT;

signals:
    void results_requested();
    void back_requested();

private:
    void Save_Limit() const;

    State state_ = State::Not_Connected;
    Elided_Label *state_label_ = nullptr;
    Elided_Label *message_label_ = nullptr;
    QProgressBar *progress_ = nullptr;
    QCheckBox *limit_check_ = nullptr;
    QDoubleSpinBox *limit_box_ = nullptr;
    QPushButton *back_button_ = nullptr;
    Setup_Menu *setup_menu_ = nullptr;
    QPushButton *results_button_ = nullptr;
};
