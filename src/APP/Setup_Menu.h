#pragma once

// The button of named setups: save what is set now under a name, open a
// recent or any saved setup, remove one. It only asks; the window saves
// and applies (Setup_Store keeps them).

#include <QPushButton>
#include <QString>

class QInputDialog;
class QMenu;

class Setup_Menu : public QPushButton {
    Q_OBJECT
public:
    explicit Setup_Menu(QWidget *parent = nullptr);

    // Asks for the name to save under, without waiting: save_requested
    // follows when the user gives one the store takes.
    void Ask_Save_Name();
    QInputDialog *Name_Dialog() const { return name_dialog_; }
    // The menu as it shows now (filled anew each time it opens).
    QMenu *Setup_List() const { return menu_; }

signals:
    void save_requested(const QString &name);
    void open_requested(const QString &name);
    void remove_requested(const QString &name);
    // A name the store refuses, with why.
    void refused(const QString &message);

private:
    void Fill();

    QMenu *menu_ = nullptr;
    QInputDialog *name_dialog_ = nullptr;
    QString last_name_;
};
