// The enlargement service on real windows: steps that stop at the work area, one step shared by
// every open window of the same name and remembered, the way back to 100 % without drift, and
// stored values out of range.

#include <QDialog>
#include <QLabel>
#include <QLineEdit>
#include <QScreen>
#include <QTemporaryDir>
#include <QVBoxLayout>
#include <QWheelEvent>
#include <QtTest>

#include "gui/povecava_okna.h"
#include "gui/qt_registry.h"
#include "kvo/settings/registry.h"

using kvo::MemoryRegistry;
using kvo::gui::QtRegistry;
using kvo::gui::TPovecavaOkna;

namespace {

// The modifier pair the enlargement reacts to; Ctrl alone leaves it unchanged.
constexpr auto kCtrlShift = Qt::ControlModifier | Qt::ShiftModifier;

// Sends a synthetic wheel event straight to the widget; a distance of 120 is one notch, positive
// enlarging and negative reducing.
void wheel(QWidget* target, int distance, Qt::KeyboardModifiers modifiers = kCtrlShift) {
    const QPointF at(5, 5);
    QWheelEvent event(at, target->mapToGlobal(at), QPoint(), QPoint(0, distance), Qt::NoButton,
                      modifiers, Qt::NoScrollPhase, false);
    QApplication::sendEvent(target, &event);
}

// Waits until the window is active, because only the active window reacts to the wheel and keys.
bool showActive(QWidget& window) {
    window.show();
    window.activateWindow();
    return QTest::qWaitForWindowActive(&window);
}

}  // namespace

class EnlargementTest : public QObject {
    Q_OBJECT
  private slots:
    void init() { TPovecavaOkna::setRegistry(&registry_); }
    void cleanup() {
        TPovecavaOkna::setRegistry(nullptr);
        registry_ = MemoryRegistry();
    }

    void stopsAtTheLargestStepThatFitsAndComesBackWithoutDrift() {
        const QRect area = QGuiApplication::primaryScreen()->availableGeometry();
        QDialog dialog;
        auto* label = new QLabel("Podjetje", &dialog);
        label->setGeometry(10, 12, 100, 20);
        QFont font = label->font();
        font.setPointSize(10);
        label->setFont(font);
        auto* service = TPovecavaOkna::DodajPovecavo(&dialog);
        QVERIFY(showActive(dialog));
        // One and a half times this width, frame included, just fits; 160 % would not.
        const int frame = dialog.frameGeometry().width() - dialog.width();
        // Example: with a 1920-pixel work area, the frame is 1280 wide; 150 % gives 1920 and fits,
        // while 160 % gives 2048 and does not.
        dialog.resize(area.width() * 2 / 3 - frame, area.height() / 4);
        const QSize designed = dialog.size();

        // Asking for 200 settles on 150, the largest step that fits, and returns true because the
        // size changed.
        QVERIFY(service->Povecaj(200));
        QCOMPARE(service->povecava(), 150);
        QVERIFY(dialog.frameGeometry().right() <= area.right());
        QVERIFY(dialog.frameGeometry().left() >= area.left());
        // Geometry and font are scaled by 1.5: (10, 12, 100, 20) becomes (15, 18, 150, 30), and 10
        // pt becomes 15 pt.
        QCOMPARE(label->geometry(), QRect(15, 18, 150, 30));
        QCOMPARE(label->font().pointSizeF(), 15.0);
        QVERIFY(!service->Povecaj(190));  // nothing larger fits

        // Three notches down from 150 give 120, so each notch is 10 %.
        for (int i = 0; i < 3; ++i)
            wheel(label, -120);
        QCOMPARE(service->povecava(), 120);
        // Ctrl+Shift+0 returns to 100 %, and the designed size, geometry and font come back
        // exactly after the 150, 120, 100 path.
        QTest::keyClick(label, Qt::Key_0, kCtrlShift);
        QCOMPARE(service->povecava(), 100);
        QCOMPARE(dialog.size(), designed);
        QCOMPARE(label->geometry(), QRect(10, 12, 100, 20));
        QCOMPARE(label->font().pointSizeF(), 10.0);
        QVERIFY(!service->Povecaj(50));  // 100 is the floor
    }

    void oneStepEnlargesEveryWindowOfTheNameAndIsStored() {
        QDialog first, second, other;
        for (QDialog* d : {&first, &second, &other})
            d->resize(200, 100);
        auto* a = TPovecavaOkna::DodajPovecavo(&first);
        // The default name and "povecavadialogov" form one group stored under "PovecavaDialogov";
        // "sc_povecava" forms its own group.
        auto* b = TPovecavaOkna::DodajPovecavo(&second, "povecavadialogov");
        auto* c = TPovecavaOkna::DodajPovecavo(&other, "sc_povecava");
        second.show();
        other.show();
        QVERIFY(showActive(first));

        wheel(&first, 120, Qt::ControlModifier);  // Shift not held: an ordinary wheel
        QCOMPARE(a->povecava(), 100);
        wheel(&first, 120);
        QCOMPARE(a->povecava(), 110);
        QCOMPARE(b->povecava(), 110);
        QCOMPARE(c->povecava(), 100);
        // 200 × 100 at 110 % is 220 × 110.
        QCOMPARE(first.size(), QSize(220, 110));
        QCOMPARE(registry_.readInt("PovecavaDialogov"), 110);
        // The other group never changed, so nothing is stored for it.
        QVERIFY(!registry_.readInt("sc_povecava"));

        QTest::keyClick(&first, Qt::Key_Plus, kCtrlShift);
        QCOMPARE(b->povecava(), 120);
        QTest::keyClick(&first, Qt::Key_Minus, kCtrlShift);
        // Minus takes 120 back to 110, and Backspace resets the group to 100, which is stored.
        QTest::keyClick(&first, Qt::Key_Backspace, kCtrlShift);
        QCOMPARE(a->povecava(), 100);
        QCOMPARE(b->povecava(), 100);
        QCOMPARE(registry_.readInt("PovecavaDialogov"), 100);

        // Only the active window listens: the inactive one ignores its wheel.
        wheel(&second, 120);
        QCOMPARE(b->povecava(), 100);
    }

    void storedPercentagesAreClampedAndAppliedWhenShown() {
        registry_.writeInt("PovecavaDialogov", 350);
        // Stored values are clamped to 100–200: 350 reads as 200, 40 as 100, and a missing key as
        // 100.
        QCOMPARE(TPovecavaOkna::BeriPovecavo("PovecavaDialogov"), 200);
        registry_.writeInt("PovecavaDialogov", 40);
        QCOMPARE(TPovecavaOkna::BeriPovecavo("PovecavaDialogov"), 100);
        QCOMPARE(TPovecavaOkna::BeriPovecavo("sc_povecava"), 100);

        registry_.writeInt("PovecavaDialogov", 120);
        QDialog dialog;
        dialog.resize(200, 100);
        auto* service = TPovecavaOkna::DodajPovecavo(&dialog);
        // The stored 120 % is applied only when the window is shown: 200 × 100 becomes 240 × 120.
        QCOMPARE(service->povecava(), 100);  // waits until the window is shown
        dialog.show();
        QCOMPARE(service->povecava(), 120);
        QCOMPARE(dialog.size(), QSize(240, 120));
        // A null window gets no service.
        QVERIFY(!TPovecavaOkna::DodajPovecavo(nullptr));
    }

    void aLaidOutWindowScalesItsFixedWidthsAndSpacingAndReturns() {
        QDialog dialog;
        auto* layout = new QVBoxLayout(&dialog);
        layout->setContentsMargins(8, 8, 8, 8);
        layout->setSpacing(6);
        layout->addWidget(new QLabel("Davčna številka"));
        auto* edit = new QLineEdit;
        edit->setFixedWidth(80);
        layout->addWidget(edit);
        auto* service = TPovecavaOkna::DodajPovecavo(&dialog);
        QVERIFY(showActive(dialog));
        const QSize designed = dialog.size();

        // At 150 % the fixed width 80 becomes 120, spacing 6 becomes 9 and the margins 8 become
        // 12.
        QVERIFY(service->Povecaj(150));
        QCOMPARE(edit->width(), 120);
        QCOMPARE(layout->spacing(), 9);
        QCOMPARE(layout->contentsMargins(), QMargins(12, 12, 12, 12));
        QVERIFY(dialog.width() > designed.width());
        // Returns true because it changes the step back to 100, restoring the fixed width and the
        // designed size.
        QVERIFY(service->Povecaj(100));
        QCOMPARE(edit->width(), 80);
        QCOMPARE(dialog.size(), designed);
    }

    void theRegistryKeepsValuesAndCarriesTheOldOneOver() {
        QTemporaryDir dir;
        const QString file = dir.filePath("registry.ini");
        // Stores a value under the old key, which migration carries to PovecavaDialogov; the block
        // ends that registry before a fresh instance reads the file.
        QtRegistry(file).writeInt("sc_povecava", 140);
        {
            QtRegistry registry(file);
            QVERIFY(!registry.readInt("PovecavaDialogov"));
            kvo::migrateDialogEnlargement(registry);
        }
        QCOMPARE(QtRegistry(file).readInt("PovecavaDialogov"), 140);
    }

  private:
    // Reset in cleanup(), so stored percentages do not carry from one test to the next.
    MemoryRegistry registry_;
};

QTEST_MAIN(EnlargementTest)
#include "enlargement_test.moc"
