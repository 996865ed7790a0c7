#include "gui/qt_translations.h"

#include <QCoreApplication>
#include <QLibraryInfo>
#include <QLocale>
#include <QTranslator>

namespace kvo::gui {

namespace {

// Qt 6 asks for the standard buttons' texts ("&Yes", "Cancel", ...) under the context
// "QPlatformTheme"; translation files made for older Qt versions, as some distributions still
// ship for Slovenian, hold the same texts under "QDialogButtonBox". This translator answers
// the first from the second.
class ButtonTextTranslator : public QTranslator {
  public:
    ButtonTextTranslator(const QTranslator& qt, QObject* parent) : QTranslator(parent), qt_(qt) {}

    QString translate(const char* context, const char* sourceText, const char* disambiguation,
                      int n) const override {
        if (qstrcmp(context, "QPlatformTheme") != 0)
            return {};
        const QString own = qt_.translate(context, sourceText, disambiguation, n);
        return !own.isEmpty() ? own
                              : qt_.translate("QDialogButtonBox", sourceText, disambiguation, n);
    }
    bool isEmpty() const override { return false; }

  private:
    const QTranslator& qt_;
};

}  // namespace

bool installQtTranslations(QCoreApplication& app) {
    const QLocale slovenian(QLocale::Slovenian, QLocale::Slovenia);
    const QString folder = QLibraryInfo::path(QLibraryInfo::TranslationsPath);
    auto* qt = new QTranslator(&app);
    // "qtbase" where the distribution splits Qt's texts by module, else the one "qt" file.
    if (!qt->load(slovenian, QStringLiteral("qtbase"), QStringLiteral("_"), folder) &&
        !qt->load(slovenian, QStringLiteral("qt"), QStringLiteral("_"), folder)) {
        delete qt;
        return false;
    }
    QCoreApplication::installTranslator(qt);
    QCoreApplication::installTranslator(new ButtonTextTranslator(*qt, &app));
    return true;
}

}  // namespace kvo::gui
