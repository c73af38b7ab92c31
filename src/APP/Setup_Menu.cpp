/*
 * A push button that pops up a menu of named setups and turns each choice into a signal: open,
 * remove, or save under a name. The menu is rebuilt from Setup_Store on every click, so it lists
 * what the store holds at that moment. Saving goes through one input dialog that is created once
 * and reused. Its answer is checked with Setup_Store::Name_Problem before save_requested is
 * emitted. last_name_ remembers the name last opened or saved and prefills the dialog.
 */
#include "APP/Setup_Menu.h"

#include "Evaluation/Setup_Store.h"

#include <QInputDialog>
#include <QMenu>

Setup_Menu::Setup_Menu(QWidget *parent)
    : QPushButton(QStringLiteral("Setups"), parent) {
    setObjectName(QStringLiteral("Setup_Button"));
    setToolTip(QStringLiteral("Save the port, full scale, VOUT1 limit, time-out and verbose mode "
                              "under a name, or open a saved setup (kolvane-ppc --setup NAME "
                              "takes them too)"));
    setAccessibleName(QStringLiteral("Setups"));
    menu_ = new QMenu(this);
    menu_->setObjectName(QStringLiteral("Setup_Menu"));
    // Popped up, not run in a loop of its own: the window goes on meanwhile.
    connect(this, &QPushButton::clicked, this, [this] {
        // Rebuilt before each popup so that setups saved, removed or used since the last click
        // show up.
        Fill();
        menu_->popup(mapToGlobal(rect().bottomLeft()));
    });
}

void Setup_Menu::Fill() {
    // Clearing drops the previous actions and their lambdas before the new ones are added.
    menu_->clear();
    menu_->addAction(QStringLiteral("Save setup as…"), this, &Setup_Menu::Ask_Save_Name);
    const QStringList recent = Setup_Store::Recent();
    if (!recent.isEmpty()) {
        menu_->addSection(QStringLiteral("Recent"));
        for (const QString &name : recent) {
            menu_->addAction(name, this, [this, name] {
                last_name_ = name;
                emit open_requested(name);
            });
        }
    }
    const QStringList names = Setup_Store::Names();
    QMenu *all = menu_->addMenu(QStringLiteral("All setups"));
    QMenu *remove = menu_->addMenu(QStringLiteral("Remove setup"));
    // With no saved setup both submenus stay visible but cannot be opened.
    all->setEnabled(!names.isEmpty());
    remove->setEnabled(!names.isEmpty());
    for (const QString &name : names) {
        all->addAction(name, this, [this, name] {
            last_name_ = name;
            emit open_requested(name);
        });
        // Removing does not touch last_name_, so the dialog still offers the name last opened or
        // saved.
        remove->addAction(name, this, [this, name] { emit remove_requested(name); });
    }
}

void Setup_Menu::Ask_Save_Name() {
    // Made once and parented to the window, so the textValueSelected connection below exists
    // exactly once and one accept gives one signal.
    if (!name_dialog_) {
        name_dialog_ = new QInputDialog(window());
        name_dialog_->setObjectName(QStringLiteral("Setup_Name_Dialog"));
        name_dialog_->setWindowTitle(QStringLiteral("Save setup"));
        name_dialog_->setLabelText(QStringLiteral("Name of the setup:"));
        connect(name_dialog_, &QInputDialog::textValueSelected, this, [this](const QString &name) {
            // A refused name emits refused and no save_requested; last_name_ keeps its earlier
            // value.
            const QString problem = Setup_Store::Name_Problem(name);
            if (!problem.isEmpty()) {
                emit refused(QStringLiteral("Setup not saved: ") + problem + QLatin1Char('.'));
                return;
            }
            last_name_ = name;
            emit save_requested(name);
        });
    }
    // Prefilled with the name last opened or saved, or left empty before either has happened.
    name_dialog_->setTextValue(last_name_);
    // Shown without a loop of its own: the answer comes as a signal.
    name_dialog_->open();
}
