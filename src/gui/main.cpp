// The desktop program: the wizard window over the core, on the one user-interface thread.

#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName("KVO");
    QApplication::setOrganizationName("Orven");
    return 0;
}
