// SPDX-License-Identifier: GPL-3.0-or-later
// SPDX-FileCopyrightText: Pelorin Hub contributors
// The sheets of the hub window as a user meets them: each one shown over a
// window, driven with clicks and keys, against the real backup service with
// the phone simulator pairing through the code as drawn. Screenshots of
// every sheet and step, at the sheet's own size and in the smallest window.

#include "AccentButton.h"
#include "AddPhoneSheet.h"
#include "AddProfileSheet.h"
#include "Aurora.h"
#include "ConfigStore.h"
#include "FirstProfileSheet.h"
#include "FolderChoiceView.h"
#include "FolderKeys.h"
#include "HubClient.h"
#include "HubField.h"
#include "HubLabel.h"
#include "HubModel.h"
#include "HubSheet.h"
#include "HubTheme.h"
#include "Loc.h"
#include "OneFolderCodeSheet.h"
#include "PairWaitModel.h"
#include "PairWaitView.h"
#include "PairingPayload.h"
#include "ProfilePickButton.h"
#include "ProfileText.h"
#include "ProfilesStore.h"
#include "QRCodeView.h"
#include "QuietButton.h"
#include "ServerController.h"
#include "ServiceLocation.h"
#include "WhosePhoneSheet.h"
#include "support/BackupService.h"
#include "config/AwaitTask.h"
#include "config/SimulatedLibrary.h"
#include "model/ModelTestSupport.h"
#include "support/CodeOnScreen.h"
#include "support/QuietZone.h"
#include "support/ServiceHome.h"
#include "support/ServiceRuns.h"
#include "support/WholeText.h"

#include <QApplication>
#include <QFileDialog>
#include <QGridLayout>
#include <QJsonDocument>
#include <QJsonObject>
#include <QPainter>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using namespace Qt::Literals::StringLiterals;

namespace {

// The window a sheet is shown over: the window's background, dimmed, with
// the sheet in the middle.
class SheetHost : public QWidget {
public:
    // Sets up a dimmed backdrop of the usual or the smallest window size; the 20-pixel margin on
    // every side is why shoot() allows the sheet 40 pixels less than the window in each direction.
    explicit SheetHost(QSize size)
    {
        resize(size);
        HubTheme::applyTo(this);
        auto* layout = new QGridLayout(this);
        layout->setContentsMargins(20, 20, 20, 20);
    }
    // Puts the sheet alone in the grid's single cell, centred, so it keeps its own size instead of
    // stretching; adding it to the layout makes the host its parent, so the host's destruction
    // also deletes the sheet.
    void hold(QWidget* sheet)
    {
        static_cast<QGridLayout*>(layout())->addWidget(sheet, 0, 0, Qt::AlignCenter);
        sheet->show();
    }

protected:
    // Two fills: the window's background colour, then black at alpha 110 of 255 over it, which
    // gives the dimmed look the sheet sits on in the screenshots.
    void paintEvent(QPaintEvent*) override
    {
        QPainter painter(this);
        painter.fillRect(rect(), Aurora::void1);
        painter.fillRect(rect(), QColor(0, 0, 0, 110));
    }
};

// The Hub's model over the real service in a home of its own, and the
// sheets made on them.
struct Hub : ServiceHome {
    // The ServiceHome base is built first, so its config, store and server already exist when the
    // model is constructed over them, together with a test platform backed by a Desktop.
    explicit Hub(const QString& root)
        : ServiceHome(root)
        , model(config, store, server, ModelTestSupport::platform(std::make_shared<ModelTestSupport::Desktop>()))
    {
    }

    // Builds the sheet of `kind` through makeSheet over this hub's model; the profile id is only
    // given for sheets about one profile, and an id the config does not know gives no sheet (see
    // addPhonePairsTheSimulatedPhone).
    HubSheet* sheet(SheetKind kind, const std::optional<QString>& profileId = std::nullopt)
    {
        return makeSheet(kind, SheetContext{model}, profileId);
    }

    HubModel model;
};

// A sheet shown over a window of the usual size, as the user sees it.
struct Shown {
    // The spy on dismissed is connected before the sheet is shown, so every close is counted; the
    // window is waited for until exposed and then activated, so key clicks reach the sheet's focus
    // widget.
    explicit Shown(HubSheet* made)
        : sheet(made), host(std::make_unique<SheetHost>(QSize(1000, 700))), closed(made, &HubSheet::dismissed)
    {
        host->hold(made);
        host->show();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        host->activateWindow();
    }

    // The sheet at its own size and in the smallest window, under `name`
    // and the current language. The sheet must fit the smallest window.
    void shoot(const QString& name)
    {
        // Lets the size and layout catch up before grabbing, or the picture could show the
        // previous contents.
        settle();
        const QString folder = screenshotFolder();
        // Files are named by step and language, for example "sheet-add-profile-1-empty-en.png";
        // the grab is of the sheet alone, without the backdrop.
        QVERIFY(sheet->grab().save(folder + u"/sheet-%1-%2.png"_s.arg(name, Loc::current())));
        expectWholeText(name);
        // The smallest window the hub allows; the text check is repeated here because a narrower
        // host can squeeze labels.
        host->resize(900, 620);
        settle();
        expectWholeText(name + u" in the smallest window"_s);
        // With 20 pixels of margin each side, the sheet must be at most 860 wide and 580 high; a
        // sheet 600 high fails with a message such as "add-profile-2-code is 500 × 600".
        QVERIFY2(sheet->height() + 40 <= 620 && sheet->width() + 40 <= 900,
                 qPrintable(u"%1 is %2 × %3"_s.arg(name).arg(sheet->width()).arg(sheet->height())));
        // This grab is of the whole host, backdrop included, to show how the sheet sits in the
        // smallest window.
        QVERIFY(host->grab().save(folder + u"/sheet-%1-minimum-%2.png"_s.arg(name, Loc::current())));
        // Back to 1000 × 700, so later steps and shots in the same test see the usual layout.
        host->resize(1000, 700);
        settle();
    }

    void expectWholeText(const QString& where)
    {
        // Any entry WholeText::cut returns for the sheet fails the check, and all entries are
        // listed in the failure message, joined by "; ".
        const QStringList cut = WholeText::cut(sheet);
        QVERIFY2(cut.isEmpty(), qPrintable(where + u": "_s + cut.join(u"; "_s)));
    }

    // A change of the contents reaches the sheet's size and its host's
    // layout over a few turns of the event loop.
    static void settle() { QTest::qWait(40); }

    // Shoots in both languages, coming back to the current one.
    void shootBoth(const QString& name)
    {
        // Remembered so the test goes on in the language it had, whichever order the loop below
        // leaves it in.
        const QString language = Loc::current();
        // English, then Spanish, each shot with its own language in the file name.
        for (const QString& other : {u"en"_s, u"es"_s}) {
            Loc::choose(other);
            shoot(name);
        }
        Loc::choose(language);
    }

    void key(Qt::Key key)
    {
        // Keys go to the focused widget when it lies inside the sheet, so Return and Escape act as
        // they would on whatever field or button holds focus; otherwise, such as when focus is on
        // nothing or outside, they go to the sheet itself.
        QWidget* target = QApplication::focusWidget();
        QTest::keyClick(target && sheet->isAncestorOf(target) ? target : sheet.data(), key);
    }

    // A QPointer, so it turns null once the sheet is deleted; addPhoneStopsWaitingWhenItGoes
    // deletes it through this pointer.
    QPointer<HubSheet> sheet;
    // Owns the sheet through its layout; members are destroyed in reverse order, so the spy goes
    // before the host and the sheet.
    std::unique_ptr<SheetHost> host;
    // Counts dismissed emissions; tests compare its size to 0 or 1 to tell whether the sheet
    // closed.
    QSignalSpy closed;
};

// Whether a label under `root` shows `text` now.
bool showsText(QWidget* root, const QString& text)
{
    // findChildren searches the whole tree, so labels inside nested widgets count too; only
    // visible labels with exactly this text match, so hidden or stale labels do not.
    const QList<QLabel*> labels = root->findChildren<QLabel*>();
    return std::any_of(labels.begin(), labels.end(),
                       [&](QLabel* label) { return label->isVisible() && label->text() == text; });
}

} // namespace

// Each test builds its own hub in a fresh folder under one temporary root, so profiles and
// services of one test never meet another's.
class TestSheets : public QObject {
    Q_OBJECT

private:
    // Holds every hub folder, the fake home and config folders and the decoded images; it is
    // removed when the test object goes.
    QTemporaryDir m_root;
    // Counts hubs made so far, giving each a folder of its own.
    int m_hubs = 0;

    // The counter is raised before use, so the first hub is "hub1"; tests that rebuild a hub's
    // path with m_hubs right after newHub() get that same hub's folder, for example
    // "hub2/libraries/Ben" for the second hub.
    std::unique_ptr<Hub> newHub() { return std::make_unique<Hub>(m_root.filePath(u"hub%1"_s.arg(++m_hubs))); }

    // Data rows run the test once in English and once in Spanish, under the column "language".
    static void languages()
    {
        QTest::addColumn<QString>("language");
        QTest::newRow("English") << u"en"_s;
        QTest::newRow("Spanish") << u"es"_s;
    }

    // Select all and Backspace clear what was typed before, so the field ends up holding exactly
    // `name`; a name of spaces stays spaces, which firstProfile uses to test a blank name.
    static void typeName(HubField* field, const QString& name)
    {
        field->setFocus();
        field->selectAll();
        QTest::keyClick(field, Qt::Key_Backspace);
        QTest::keyClicks(field, name);
    }

private Q_SLOTS:
    void initTestCase()
    {
        // Everything below depends on the temporary root existing.
        QVERIFY(m_root.isValid());
        // Suggested folders go under the home folder: a temporary one.
        qputenv("HOME", m_root.filePath(u"home"_s).toUtf8());
        // The configuration folder is moved into the temporary root as well, so nothing is read
        // from or written to the real user's settings.
        qputenv("XDG_CONFIG_HOME", m_root.filePath(u"config"_s).toUtf8());
        // The preferred languages reported to Loc are fixed to en-US, so the machine's own
        // languages do not reach Loc through this source.
        Loc::setPreferredLanguagesSource([] { return QStringList{u"en-US"_s}; });
    }

    // Each test starts and ends in English; tests that switch language therefore leave no trace
    // for the next one.
    void init() { Loc::choose(u"en"_s); }
    void cleanup() { Loc::choose(u"en"_s); }

    // Run in both languages; the accessible name and texts below are compared through Loc so they
    // hold in either.
    void addProfileAddsItAndShowsTheCode_data() { languages(); }

    // Name, the suggested folder, Next with Return; the profile is made in
    // that folder and served, and its code is shown; Done hands it over.
    void addProfileAddsItAndShowsTheCode()
    {
        // The chosen language comes from the data row.
        QFETCH(QString, language);
        // An empty string means the real backup service can run here; otherwise it names what is
        // missing and the test is skipped.
        const QString missing = missingForService();
        if (!missing.isEmpty())
            QSKIP(qPrintable(u"needs the real backup service: "_s + missing));
        Loc::choose(language);
        auto hub = newHub();
        // Ben is an existing profile, so Ana becomes the second one and ends up last in people().
        hub->add(u"Ben"_s, m_root.filePath(u"hub%1/libraries/Ben"_s.arg(m_hubs)));
        // On failure the tail of the service's output is shown.
        QVERIFY2(hub->run(), qPrintable(hub->outputTail()));

        // The sheet must come up on step 1 with an empty name, Next disabled and focus in the name
        // field.
        Shown shown(hub->sheet(SheetKind::addProfile));
        auto* sheet = qobject_cast<AddProfileSheet*>(shown.sheet.data());
        QVERIFY(sheet);
        QCOMPARE(sheet->nameField()->accessibleName(), Loc::t(u"Name this profile"_s));
        QCOMPARE(sheet->step(), 1);
        QVERIFY(!sheet->mainButton()->isEnabled());
        QCOMPARE(QApplication::focusWidget(), sheet->nameField());
        // Return before the folder choice is ready does nothing.
        shown.key(Qt::Key_Return);
        QCOMPARE(sheet->step(), 1);
        shown.shoot(u"add-profile-1-empty"_s);

        // Typing a name starts the folder check; the suggestion is computed straight from the
        // store to compare against.
        typeName(sheet->nameField(), u"Ana"_s);
        const QString suggested = hub->store.suggestedFolder(u"Ana"_s);
        // The folder check is asynchronous, so Next is waited for with up to 30 seconds.
        QVERIFY(QTest::qWaitFor([&] { return sheet->mainButton()->isEnabled(); }, 30000));
        QCOMPARE(sheet->folder().useFolder(), suggested);
        QVERIFY(showsText(sheet, Loc::tf(u"Where should {0} photos go?"_s, ProfileText::possessive(u"Ana"_s))));
        shown.shoot(u"add-profile-1-named"_s);

        // Return now presses Next; the profile is created and served before step 2 appears, while
        // the sheet stays open.
        shown.key(Qt::Key_Return);
        QVERIFY(QTest::qWaitFor([&] { return sheet->step() == 2; }, 30000));
        QCOMPARE(shown.closed.size(), 0);
        // Two profiles now: Ben, made before the sheet, and Ana.
        const QList<Profile> people = hub->config.people();
        QCOMPARE(people.size(), 2);
        const Profile ana = people.last();
        QCOMPARE(ana.name, u"Ana"_s);
        QCOMPARE(ana.folder, suggested);
        // The sheet reports the id of the profile it made, which is what the window selects.
        QCOMPARE(sheet->addedProfileId(), std::optional(ana.id));
        QVERIFY(!sheet->cancelButton()->isVisible());
        QVERIFY(!sheet->showCodeButton()->isVisible());
        QCOMPARE(sheet->mainButton()->text(), Loc::t(u"Done"_s));
        QVERIFY(sheet->waitView() && sheet->waitView()->isVisible());
        QVERIFY(showsText(sheet, Loc::tf(u"Scan this to pair with {0} profile"_s, ProfileText::possessive(u"Ana"_s))));
        QVERIFY(QTest::qWaitFor([&] { return sheet->waitView()->code()->hasCode(); }, 10000));
        // The code carries the hub's configured port, not Ana's own, with Ana's key and the
        // machine's LAN addresses.
        QCOMPARE(sheet->waitView()->code()->payload(),
                 std::optional(pairingPayload(hub->config.port(), ServiceHome::keyOf(ana),
                                             ConfigStore::lanIPv4s())));
        // Waits until Ana's own port answers as healthy, proving the new profile is actually
        // served; QCoro::waitFor runs the check to completion each try.
        QTRY_VERIFY_WITH_TIMEOUT(QCoro::waitFor(HubClient::healthy(ana.port)), 20000);
        shown.shoot(u"add-profile-2-code"_s);

        // No way back from the code: Escape does nothing, Return is Done.
        shown.key(Qt::Key_Escape);
        QCOMPARE(shown.closed.size(), 0);
        shown.key(Qt::Key_Return);
        QCOMPARE(shown.closed.size(), 1);
    }

    // Escape and Cancel on the first step close with no profile.
    void addProfileCancels()
    {
        // Both ways out are tried on the same hub: Escape first, then the Cancel button.
        auto hub = newHub();
        for (const bool escape : {true, false}) {
            Shown shown(hub->sheet(SheetKind::addProfile));
            auto* sheet = qobject_cast<AddProfileSheet*>(shown.sheet.data());
            typeName(sheet->nameField(), u"Ana"_s);
            if (escape)
                shown.key(Qt::Key_Escape);
            else
                QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
            // One dismissal per sheet, since each pass has its own Shown.
            QCOMPARE(shown.closed.size(), 1);
            QCOMPARE(sheet->addedProfileId(), std::nullopt);
        }
        // The hub had no profiles to begin with, so an empty list proves neither pass created one.
        QVERIFY(hub->config.people().isEmpty());
    }

    // Once Next is pressed the profile is being made: Cancel and Escape are
    // held, and the sheet closes only with the profile, for the window to
    // select.
    void addProfileCannotBeCancelledWhileSettingUp()
    {
        // No profile exists beforehand, so after setting up the one profile must be Ana's.
        auto hub = newHub();
        Shown shown(hub->sheet(SheetKind::addProfile));
        auto* sheet = qobject_cast<AddProfileSheet*>(shown.sheet.data());
        typeName(sheet->nameField(), u"Ana"_s);
        QVERIFY(QTest::qWaitFor([&] { return sheet->mainButton()->isEnabled(); }, 30000));
        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        // Compared to the literal English text, which holds because init() chose English.
        QCOMPARE(sheet->mainButton()->text(), u"Setting up…"_s);
        QVERIFY(!sheet->cancelButton()->isEnabled());
        // A click on the disabled Cancel and an Escape must both be ignored while the profile is
        // being made.
        QTest::mouseClick(sheet->cancelButton(), Qt::LeftButton);
        shown.key(Qt::Key_Escape);
        QCOMPARE(shown.closed.size(), 0);

        // The sheet moves to step 2 and stays open instead of closing, so the window can still
        // select the new profile.
        QVERIFY(QTest::qWaitFor([&] { return sheet->step() == 2; }, 30000));
        QCOMPARE(shown.closed.size(), 0);
        QCOMPARE(hub->config.people().size(), 1);
        QCOMPARE(sheet->addedProfileId(), std::optional(hub->config.people().first().id));
    }

    // The store refuses the profile after the folder was checked (another
    // profile took the folder meanwhile): its message, still step 1, and
    // Next enabled again.
    void addProfileShowsTheStoresRefusal()
    {
        // The refusal is forced by taking the checked folder through the store directly after the
        // sheet accepted it.
        auto hub = newHub();
        Shown shown(hub->sheet(SheetKind::addProfile));
        auto* sheet = qobject_cast<AddProfileSheet*>(shown.sheet.data());
        typeName(sheet->nameField(), u"Ana"_s);
        QVERIFY(QTest::qWaitFor([&] { return sheet->mainButton()->isEnabled(); }, 30000));
        const QString folder = *sheet->folder().useFolder();
        // Guards that the suggested folder lies inside the temporary root, so adding a profile
        // there touches nothing real.
        QVERIFY(folder.startsWith(m_root.path()));
        // Another profile takes the same folder after the sheet's check passed; a non-empty id
        // shows the store accepted it.
        QVERIFY(!hub->add(u"Other"_s, folder).id.isEmpty());

        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        // The button returning to "Next" marks the end of the failed attempt.
        QVERIFY(QTest::qWaitFor([&] { return sheet->mainButton()->text() == Loc::t(u"Next"_s); }, 30000));
        QCOMPARE(sheet->step(), 1);
        QVERIFY(sheet->mainButton()->isEnabled());
        QCOMPARE(hub->config.people().size(), 1);
        // The refusal's wording is not checked, only that some visible, non-empty label is drawn
        // in Aurora::ember.
        const QList<HubLabel*> labels = sheet->findChildren<HubLabel*>();
        QVERIFY(std::any_of(labels.begin(), labels.end(), [](HubLabel* label) {
            return label->isVisible() && label->palette().color(QPalette::WindowText) == Aurora::ember
                   && !label->text().isEmpty();
        }));
        shown.shoot(u"add-profile-1-refused"_s);
    }

    void folderChoiceRefusals_data()
    {
        QTest::addColumn<QString>("name");
        // Empty folder: the sheet's suggestion is kept; otherwise a path relative to the hub's
        // root that the test creates.
        QTest::addColumn<QString>("folder"); // under the hub's root; empty: the suggestion
        QTest::addColumn<bool>("throughPanel");
        // "BEN" differs from the existing "Ben" only in case, and the test expects it to be
        // refused all the same.
        QTest::newRow("another profile's name") << u"BEN"_s << QString() << false;
        // Ben's own folder, chosen through the folder dialog as a user would.
        QTest::newRow("another profile's folder") << u"Ana"_s << u"libraries/Ben"_s << true;
        // A folder nested inside Ben's, picked directly.
        QTest::newRow("inside another profile's folder") << u"Ana"_s << u"libraries/Ben/Ana"_s << false;
    }

    // A refused name or folder: the reason under the folder in the warning
    // colour and Next disabled. The folder comes from the folder panel or
    // is picked as typed.
    void folderChoiceRefusals()
    {
        QFETCH(QString, name);
        QFETCH(QString, folder);
        QFETCH(bool, throughPanel);
        auto hub = newHub();
        const QString root = m_root.filePath(u"hub%1"_s.arg(m_hubs));
        // Ben is only added to the config, not served; the refusals come from the checks alone.
        QVERIFY(!hub->add(u"Ben"_s, root + u"/libraries/Ben"_s).id.isEmpty());

        Shown shown(hub->sheet(SheetKind::addProfile));
        auto* sheet = qobject_cast<AddProfileSheet*>(shown.sheet.data());
        typeName(sheet->nameField(), name);
        if (!folder.isEmpty()) {
            const QString path = root + u'/' + folder;
            // The folder must exist for the dialog to select it and for pick to be checked against
            // it.
            QVERIFY(QDir().mkpath(path));
            if (throughPanel) {
                // Found by its translated text; if several buttons match, the last one found is
                // taken.
                QPushButton* change = nullptr;
                for (QPushButton* button : sheet->findChildren<QPushButton*>()) {
                    if (button->text() == Loc::t(u"Change…"_s))
                        change = button;
                }
                QVERIFY(change);
                QTest::mouseClick(change, Qt::LeftButton);
                QFileDialog* panel = nullptr;
                // The dialog is looked up among the sheet's children, and waited for until it is
                // visible, since it opens after the click returns.
                QVERIFY(QTest::qWaitFor([&] { return (panel = sheet->findChild<QFileDialog*>()) && panel->isVisible(); }));
                QCOMPARE(panel->fileMode(), QFileDialog::Directory);
                // Points the dialog at the folder and selects it, then accepts it, so the sheet
                // gets the path as if the user had chosen it.
                panel->setDirectory(path);
                panel->selectFile(path);
                static_cast<QDialog*>(panel)->accept();
            } else {
                // The same path handed straight to the folder choice, without the dialog.
                sheet->folder().pick(path);
            }
            // The choice has taken the path before its check is awaited, so the problem found
            // below belongs to this folder.
            QVERIFY(QTest::qWaitFor([&] { return sheet->folder().folder() == path; }));
        }
        // Waits for a finished check that carries a problem text; a check with no problem would
        // keep waiting until the timeout and fail.
        QVERIFY(QTest::qWaitFor([&] { return sheet->folder().check() && sheet->folder().problemText(); }, 30000));
        const QString problem = *sheet->folder().problemText();
        QVERIFY(showsText(sheet, problem));
        QVERIFY(!sheet->mainButton()->isEnabled());
        // Return on a refused choice must not move to step 2 nor add a profile; Ben stays the only
        // one.
        shown.key(Qt::Key_Return);
        QCOMPARE(sheet->step(), 1);
        QCOMPARE(hub->config.people().size(), 1);
        // Only one row is photographed, as the others would show the same layout.
        if (QByteArray(QTest::currentDataTag()) == "another profile's folder")
            shown.shoot(u"add-profile-1-taken-folder"_s);
    }

    // A folder that phones already back up to: the profile needs no code,
    // which "Show Code Anyway" shows all the same.
    void addProfileOnAFolderWithPhones()
    {
        const QString missing = missingForService();
        // Needs both the service and the simulated library; the skip message joins whatever each
        // reports missing.
        if (!missing.isEmpty() || !SimulatedLibrary::missing().isEmpty())
            QSKIP(qPrintable(u"needs the real backup service: "_s + missing + SimulatedLibrary::missing()));
        auto hub = newHub();
        const QString library = m_root.filePath(u"hub%1/Photos/Ana"_s.arg(m_hubs));
        QVERIFY(QDir().mkpath(library));
        // An empty string means the library was filled; otherwise it is the failure message.
        const QString filled = SimulatedLibrary::fill(library, {{u"Old Phone"_s, 2}});
        QVERIFY2(filled.isEmpty(), qPrintable(filled));

        Shown shown(hub->sheet(SheetKind::addProfile));
        auto* sheet = qobject_cast<AddProfileSheet*>(shown.sheet.data());
        typeName(sheet->nameField(), u"Ana"_s);
        sheet->folder().pick(library);
        // Counting what the folder holds can be slow, hence up to a minute; only then is it known
        // whether phones back up there.
        QVERIFY(QTest::qWaitFor([&] { return sheet->folder().counted().has_value(); }, 60000));
        QVERIFY(sheet->folder().hasExistingPhones());
        QVERIFY(QTest::qWaitFor([&] { return sheet->mainButton()->isEnabled(); }, 30000));
        shown.shootBoth(u"add-profile-1-found"_s);

        QTest::mouseClick(sheet->mainButton(), Qt::LeftButton);
        QVERIFY(QTest::qWaitFor([&] { return sheet->step() == 2; }, 30000));
        // No wait view: a folder that phones already back up to needs no code.
        QVERIFY(!sheet->waitView());
        QVERIFY(showsText(sheet, Loc::tf(u"{0} profile is set up"_s, ProfileText::possessive(u"Ana"_s))));
        QVERIFY(showsText(sheet, u"Ana's Old Phone was already backing up to this folder, so it carries on by itself. "
                                 u"No need to scan."_s));
        QVERIFY(sheet->showCodeButton()->isVisible());
        shown.shootBoth(u"add-profile-2-had-phones"_s);

        // "Show Code Anyway" swaps the button for the wait view with a code.
        QTest::mouseClick(sheet->showCodeButton(), Qt::LeftButton);
        QVERIFY(!sheet->showCodeButton()->isVisible());
        QVERIFY(sheet->waitView() && sheet->waitView()->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return sheet->waitView()->code()->hasCode(); }, 10000));
        // The code uses the key already stored in the library folder, so new phones join the same
        // library as the old ones.
        QCOMPARE(sheet->pairModel()->key(), FolderKeys::readKey(library));
    }

    void olderBackupInsideTheFolder_data()
    {
        // One row per answer to the older-backup question.
        QTest::addColumn<bool>("keepUsing");
        QTest::newRow("Yes, keep using it") << true;
        QTest::newRow("No, start new") << false;
    }

    // A folder holding an older backup of the person: the question, and
    // each answer moves the choice and checks it again.
    void olderBackupInsideTheFolder()
    {
        QFETCH(bool, keepUsing);
        if (!SimulatedLibrary::missing().isEmpty())
            QSKIP(qPrintable(u"needs the real backup service: "_s + SimulatedLibrary::missing()));
        auto hub = newHub();
        // The parent "Photos" is what gets picked, while the older backup lies in its "Ana"
        // subfolder.
        const QString photos = m_root.filePath(u"hub%1/Photos"_s.arg(m_hubs));
        const QString library = photos + u"/Ana"_s;
        QVERIFY(QDir().mkpath(library));
        const QString filled = SimulatedLibrary::fill(library, {{u"Old Phone"_s, 1}});
        QVERIFY2(filled.isEmpty(), qPrintable(filled));

        Shown shown(hub->sheet(SheetKind::addProfile));
        auto* sheet = qobject_cast<AddProfileSheet*>(shown.sheet.data());
        typeName(sheet->nameField(), u"Ana"_s);
        sheet->folder().pick(photos);
        // Waits for a check of kind backupInside whose count is also done, since the question
        // shows only then.
        QVERIFY(QTest::qWaitFor([&] {
            return sheet->folder().check() && sheet->folder().check()->kind == FolderKind::backupInside
                   && sheet->folder().counted();
        }, 60000));
        // A copy taken before answering, because the answer replaces the check with a new one.
        const FolderCheck asked = *sheet->folder().check();
        // The name as typed: a possessive would read "de de Ana" in Spanish.
        QVERIFY(showsText(sheet, u"There's an older backup of Ana in this folder. Keep using it?"_s));
        // Switching language while the sheet is open must re-render the question without reopening
        // it.
        Loc::choose(u"es"_s);
        QVERIFY(showsText(sheet, u"Hay un respaldo anterior de Ana en esta carpeta. ¿Seguir usándolo?"_s));
        Loc::choose(u"en"_s);
        // Next stays disabled until the question is answered.
        QVERIFY(!sheet->mainButton()->isEnabled());
        if (keepUsing)
            shown.shootBoth(u"add-profile-1-older-backup"_s);

        // The answer button is looked up by its English text, since the language is back to
        // English here.
        const QString answer = Loc::t(keepUsing ? u"Yes, keep using it"_s : u"No, start new"_s);
        QPushButton* button = nullptr;
        for (QPushButton* candidate : sheet->findChildren<QPushButton*>()) {
            if (candidate->isVisible() && candidate->text() == answer)
                button = candidate;
        }
        QVERIFY(button);
        QTest::mouseClick(button, Qt::LeftButton);
        // Yes moves the choice into the backup found inside, No to the new folder the check
        // proposed.
        const QString chosen = keepUsing ? *asked.insideBackup : *asked.newFolderIfNo;
        QCOMPARE(sheet->folder().folder(), chosen);
        // Either answer counts as the user's own choice, then a new check runs on it.
        QVERIFY(sheet->folder().userPicked());
        QVERIFY(QTest::qWaitFor([&] { return sheet->mainButton()->isEnabled(); }, 30000));
        // A check of the chosen folder: an existing backup for Yes, a fresh folder for No.
        QCOMPARE(sheet->folder().check()->kind, keepUsing ? FolderKind::isBackup : FolderKind::newFolder);
        QCOMPARE(sheet->folder().useFolder(), std::optional(chosen));
    }

    void addPhonePairsTheSimulatedPhone_data() { languages(); }

    // One of three profiles: the code as drawn pairs the simulated phone,
    // which backs up; "Close" turns into "Done" with the confirmation.
    void addPhonePairsTheSimulatedPhone()
    {
        QFETCH(QString, language);
        // Both messages are empty when the service can run and drawn codes can be decoded.
        const QString missing = missingForService() + missingForDecoding();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        Loc::choose(language);
        auto hub = newHub();
        const QString root = m_root.filePath(u"hub%1/libraries/"_s.arg(m_hubs));
        // Three profiles so that the chosen one, Ben, is neither first nor last.
        for (const QString& name : {u"Ana"_s, u"Ben"_s, u"Cora"_s})
            QVERIFY(!hub->add(name, root + name).id.isEmpty());
        QVERIFY2(hub->run(), qPrintable(hub->outputTail()));
        const Profile ben = hub->config.people().at(1);
        // Ben's own port differs from the hub's, so the payload check below tells the two apart.
        QVERIFY(ben.port != hub->config.port());

        // An id the config does not know gives no sheet at all.
        QVERIFY(!hub->sheet(SheetKind::addPhone, u"p00000000"_s));
        Shown shown(hub->sheet(SheetKind::addPhone, ben.id));
        auto* sheet = qobject_cast<AddPhoneSheet*>(shown.sheet.data());
        QVERIFY(sheet);
        QVERIFY(sheet->closeButton()->isVisible());
        QVERIFY(!sheet->doneButton()->isVisible());
        QVERIFY(QTest::qWaitFor([&] { return sheet->waitView()->code()->hasCode(); }, 10000));
        shown.shoot(u"add-phone-code"_s);

        // The code names the configured port, not the profile's own.
        const std::optional<QString> payload =
            decodeDrawnCode(sheet->waitView()->code(), m_root.filePath(u"code-%1.png"_s.arg(language)));
        QVERIFY(payload);
        QCOMPARE(*payload, pairingPayload(hub->config.port(), ServiceHome::keyOf(ben), ConfigStore::lanIPv4s()));

        const std::optional<ServiceLocation> service = ServiceLocation::locateNodeAndServer();
        // The phone simulator is looked up relative to the server's script and run from that
        // folder.
        const QString serverFolder = QFileInfo(service->script).absolutePath();
        const std::optional<QByteArray> phone = runChild(
            service->node,
            {serverFolder + u"/tools/phone-sim.js"_s, u"--payload"_s, *payload, u"--name"_s, u"Pixel 8"_s,
             u"--count"_s, u"3"_s},
            serverFolder);
        QVERIFY(phone);
        // Only the last line of the simulator's output is parsed as JSON; its "ok" field tells
        // whether pairing and backup worked, and the whole output is shown if not.
        const QJsonObject result = QJsonDocument::fromJson(phone->trimmed().split('\n').last()).object();
        QVERIFY2(result.value(u"ok"_s).toBool(), phone->constData());

        // The sheet learns of the phone by itself, within 15 seconds.
        QVERIFY(QTest::qWaitFor([&] { return sheet->model().connectedName() == u"Pixel 8"_s; }, 15000));
        QVERIFY(showsText(sheet, Loc::tf(u"{0} {1} is connected"_s, ProfileText::possessive(u"Ben"_s), u"Pixel 8"_s)));
        // Once connected, Close is replaced by Done.
        QVERIFY(!sheet->closeButton()->isVisible());
        QVERIFY(sheet->doneButton()->isVisible());
        shown.shoot(u"add-phone-connected"_s);

        // After ModelTestSupport::pass on the model, the phone must be listed under Ben only, not
        // under Ana.
        QVERIFY(ModelTestSupport::pass(hub->model));
        QCOMPARE(hub->model.row(ben.id).phoneNames, QStringList{u"Pixel 8"_s});
        QVERIFY(hub->model.row(hub->config.people().at(0).id).phoneNames.isEmpty());
        // Return presses Done and closes the sheet.
        shown.key(Qt::Key_Return);
        QCOMPARE(shown.closed.size(), 1);
    }

    // Closing the sheet ends the wait for the phone.
    void addPhoneStopsWaitingWhenItGoes()
    {
        auto hub = newHub();
        // The profile is only added, not served; the wait only needs the key to exist.
        const Profile ana = hub->add(u"Ana"_s, m_root.filePath(u"hub%1/libraries/Ana"_s.arg(m_hubs)));
        Shown shown(hub->sheet(SheetKind::addPhone, ana.id));
        auto* sheet = qobject_cast<AddPhoneSheet*>(shown.sheet.data());
        // Watches the sheet's wait model, which is nulled when the model is destroyed.
        QPointer<PairWaitModel> model(&sheet->model());
        // The wait has started once the model has its key.
        QVERIFY(QTest::qWaitFor([&] { return model->key().has_value(); }, 10000));
        shown.key(Qt::Key_Escape);
        QCOMPARE(shown.closed.size(), 1);
        // Deleting the dismissed sheet must take its wait model with it, ending the wait.
        delete shown.sheet;
        QVERIFY(!model);
    }

    // The list in the configuration's order; a click shows that profile's
    // code, and closing the code closes the sheet.
    void whosePhonePicksAProfile()
    {
        auto hub = newHub();
        const QString root = m_root.filePath(u"hub%1/libraries/"_s.arg(m_hubs));
        // Folders take the first four letters of the name: "Ana", "Ben" and "Cora".
        for (const QString& name : {u"Ana"_s, u"Ben"_s, u"Cora María de las Nieves"_s})
            QVERIFY(!hub->add(name, root + name.left(4)).id.isEmpty());
        const QList<Profile> people = hub->config.people();

        Shown shown(hub->sheet(SheetKind::whosePhone));
        auto* sheet = qobject_cast<WhosePhoneSheet*>(shown.sheet.data());
        QVERIFY(sheet);
        const QList<ProfilePickButton*> buttons = sheet->profileButtons();
        QCOMPARE(buttons.size(), 3);
        for (int i = 0; i < 3; ++i)
            QCOMPARE(buttons.at(i)->accessibleName(), people.at(i).name);
        shown.shootBoth(u"whose-phone-list"_s);

        // The second button opens the code sheet for Ben, on the hub's configured port.
        QTest::mouseClick(buttons.at(1), Qt::LeftButton);
        AddPhoneSheet* code = sheet->codeSheet();
        QVERIFY(code && code->isVisible());
        QCOMPARE(code->model().profile().id, people.at(1).id);
        QCOMPARE(code->model().mainPort(), hub->config.port());
        QVERIFY(QTest::qWaitFor([&] { return code->waitView()->code()->hasCode(); }, 10000));
        shown.shootBoth(u"whose-phone-code"_s);
        // Escape from the code closes the whole sheet with one dismissal.
        shown.key(Qt::Key_Escape);
        QCOMPARE(shown.closed.size(), 1);

        // A second sheet on the same hub checks that Cancel on the list closes it as well.
        Shown cancelled(hub->sheet(SheetKind::whosePhone));
        QTest::mouseClick(qobject_cast<WhosePhoneSheet*>(cancelled.sheet.data())->cancelButton(), Qt::LeftButton);
        QCOMPARE(cancelled.closed.size(), 1);
    }

    // The main library from before profiles becomes the first profile; the
    // phone that backs up there is named. A blank name disables Continue
    // without a problem text.
    void firstProfileMakesTheMainLibraryTheFirstProfile()
    {
        const QString missing = missingForService();
        if (!missing.isEmpty())
            QSKIP(qPrintable(u"needs the real backup service: "_s + missing));
        auto hub = newHub();
        // The main library folder must exist for the hub to run and for the phone to back up
        // there.
        QVERIFY(QDir().mkpath(hub->config.storagePath()));
        QVERIFY(hub->run());
        // A simulated phone backs up two items straight to the main library, with the hub's port
        // and access token.
        const auto played = BackupService::runPhone(quint16(hub->config.port()), hub->config.apiToken(),
                                                    {u"--name"_s, u"Dana's phone"_s, u"--count"_s, u"2"_s});
        QVERIFY(played && played->value(u"ok"_s).toBool());

        Shown shown(hub->sheet(SheetKind::firstProfile));
        auto* sheet = qobject_cast<FirstProfileSheet*>(shown.sheet.data());
        QVERIFY(sheet);
        QCOMPARE(sheet->nameField()->accessibleName(), Loc::t(u"Whose photos are in this folder?"_s));
        // The phone's line names it and its backup, which just happened, so it reads "today".
        QVERIFY(QTest::qWaitFor([&] { return sheet->phoneLine() == u"Dana's phone · last backup today"_s; }, 10000));
        QVERIFY(showsText(sheet, sheet->phoneLine()));
        QVERIFY(showsText(sheet, hub->config.storagePath()));
        // Continue starts disabled, with the name still empty.
        QVERIFY(!sheet->continueButton()->isEnabled());

        // A name of only spaces counts as blank: Continue stays disabled and no problem text is
        // shown.
        typeName(sheet->nameField(), u"   "_s);
        QVERIFY(!sheet->continueButton()->isEnabled());
        QCOMPARE(sheet->problem(), QString());
        // Return with a blank name must not close the sheet.
        shown.key(Qt::Key_Return);
        QCOMPARE(shown.closed.size(), 0);
        shown.shootBoth(u"first-profile"_s);

        typeName(sheet->nameField(), u"Dana"_s);
        QVERIFY(sheet->continueButton()->isEnabled());
        // Return presses Continue, which shows "Setting up…" and is disabled until done.
        shown.key(Qt::Key_Return);
        QCOMPARE(sheet->continueButton()->text(), Loc::t(u"Setting up…"_s));
        QVERIFY(!sheet->continueButton()->isEnabled());
        // Success closes the sheet by itself, within 30 seconds.
        QVERIFY(shown.closed.wait(30000));
        QCOMPARE(hub->config.people().size(), 1);
        const Profile dana = hub->config.people().constFirst();
        QCOMPARE(dana.name, u"Dana"_s);
        // The one profile is named Dana and uses the main library folder as its own.
        QCOMPARE(dana.folder, hub->config.storagePath());
    }

    // A main folder that is not there: the sheet stays open with the
    // reason; Later (Escape) closes it.
    void firstProfileStaysOpenWhenItFails()
    {
        // The main library folder is never created here, which is what makes setting up fail.
        auto hub = newHub();
        Shown shown(hub->sheet(SheetKind::firstProfile));
        auto* sheet = qobject_cast<FirstProfileSheet*>(shown.sheet.data());
        typeName(sheet->nameField(), u"Dana"_s);
        QTest::mouseClick(sheet->continueButton(), Qt::LeftButton);
        // The reason names the missing folder through its translated template.
        const QString reason = Loc::tf(
            u"Couldn't find {0}. If it's on a drive that has been unplugged, plug it back in and try again."_s,
            hub->config.storagePath());
        QVERIFY(QTest::qWaitFor([&] { return sheet->problem() == reason; }, 10000));
        QVERIFY(showsText(sheet, reason));
        // Continue is enabled again so the user can try again after plugging the drive in.
        QVERIFY(sheet->continueButton()->isEnabled());
        QCOMPARE(shown.closed.size(), 0);
        QVERIFY(hub->config.people().isEmpty());
        shown.shoot(u"first-profile-failed"_s);
        // Escape acts as Later and closes the sheet without a profile.
        shown.key(Qt::Key_Escape);
        QCOMPARE(shown.closed.size(), 1);
    }

    // The main library's code: the configured port and access key.
    void oneFolderCodeShowsTheMainKey()
    {
        const QString missing = missingForDecoding();
        if (!missing.isEmpty())
            QSKIP(qPrintable(missing));
        auto hub = newHub();
        Shown shown(hub->sheet(SheetKind::oneFolderCode));
        auto* sheet = qobject_cast<OneFolderCodeSheet*>(shown.sheet.data());
        // The main code is there right away, with no wait, unlike the profiles' codes.
        QVERIFY(sheet && sheet->code()->hasCode());
        // The main library's code carries the hub's access token, not a profile key.
        QCOMPARE(decodeDrawnCode(sheet->code(), m_root.filePath(u"one-folder.png"_s)),
                 std::optional(pairingPayload(hub->config.port(), hub->config.apiToken(), ConfigStore::lanIPv4s())));
        shown.shootBoth(u"one-folder-code"_s);
        shown.key(Qt::Key_Return);
        QCOMPARE(shown.closed.size(), 1);
    }

    void codeIsCrispAtAnyScale_data()
    {
        QTest::addColumn<qreal>("ratio");
        // Rows are named by their scale, such as "1.25".
        for (const qreal ratio : {1.0, 1.25, 1.5, 1.75, 2.0, 3.0})
            QTest::addRow("%.2f", ratio) << ratio;
    }

    // Rendered at any scale factor, the code holds only black and white
    // pixels inside its rounded corners, a white margin scanners can find it
    // by, and still reads back.
    void codeIsCrispAtAnyScale()
    {
        QFETCH(qreal, ratio);
        QRCodeView view(200);
        // A fixed payload: port 3000, a 64-character key and one address.
        const QString payload = pairingPayload(3000, QString(64, u'a'), {u"192.168.1.20"_s});
        view.setPayload(payload);
        QVERIFY(view.hasCode());
        // The image has 200 logical pixels a side at the given ratio, for example 250 × 250 device
        // pixels at 1.25.
        QImage image(QSize(200, 200) * ratio, QImage::Format_RGB32);
        image.setDevicePixelRatio(ratio);
        // Anything the view leaves unpainted stays white.
        image.fill(Qt::white);
        view.render(&image);
        // A band at the edge where rounded corners may blend is left out, for example 10 pixels at
        // 1.25 and 24 at 3.0.
        const int corner = int(std::ceil(8 * ratio));
        int grey = 0;
        for (int y = corner; y < image.height() - corner; ++y) {
            for (int x = corner; x < image.width() - corner; ++x) {
                const QRgb pixel = image.pixel(x, y);
                // Counts every pixel that is neither pure black nor pure white.
                grey += pixel != qRgb(0, 0, 0) && pixel != qRgb(255, 255, 255);
            }
        }
        QCOMPARE(grey, 0);
        // Scanners find the code by the four white modules around it (here
        // rounded to whole device pixels).
        QVERIFY2(quietZoneModules(image) >= 3.5, qPrintable(QString::number(quietZoneModules(image))));
        // Without a decoder, the code is not read back.
        if (!missingForDecoding().isEmpty())
            return;
        const QString file = m_root.filePath(u"crisp.png"_s);
        QVERIFY(image.save(file));
        // zbarimg prints the decoded payload alone, which must match what was set.
        const std::optional<QByteArray> read =
            runChild(QStandardPaths::findExecutable(u"zbarimg"_s), {u"--raw"_s, u"--quiet"_s, file});
        QVERIFY(read);
        QCOMPARE(QString::fromUtf8(read->trimmed()), payload);
    }

    void codeFallsBackToText_data() { languages(); }

    // A payload too long for any code: the fallback text in its place.
    void codeFallsBackToText()
    {
        QFETCH(QString, language);
        Loc::choose(language);
        // The host on the stack owns the view through its layout, so both go at the end of the
        // test.
        SheetHost host(QSize(300, 300));
        auto* view = new QRCodeView(200);
        host.hold(view);
        host.show();
        // A payload of 5000 characters cannot fit in a code, so the view must draw none and show
        // the fallback text in its place.
        view->setPayload(QString(5000, u'x'));
        QVERIFY(!view->hasCode());
        QVERIFY(showsText(view, Loc::t(u"Could not generate QR code"_s)));
        QVERIFY(view->grab().save(screenshotFolder() + u"/qr-fallback-%1.png"_s.arg(language)));
    }
};

// Creates the application and runs every test slot of TestSheets.
QTEST_MAIN(TestSheets)
#include "tst_sheets.moc"
