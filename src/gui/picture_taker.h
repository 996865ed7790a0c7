#pragma once
// The picture run's stand-in for the user: while it lives, every modal window the program
// opens (a message box, the file dialog, a window of the run) is saved as a picture the moment
// it is up, and then answered as a user who accepts what is proposed would answer it. The
// program itself runs unchanged: the windows are the ones a user sees, filled by the run.
//
// Lives on the user-interface thread; the sink must outlive it.

#include <QObject>
#include <QPointer>
#include <QString>
#include <QTimer>
#include <filesystem>
#include <map>

class QWidget;

namespace kvo::gui {

struct ScreenshotSink;

class PictureTaker : public QObject {
    Q_OBJECT
  public:
    // `package`: the file the archive dialog is answered with.
    PictureTaker(ScreenshotSink& sink, std::filesystem::path package);

    // The name the next picture of a window of `base` gets: `base`, then `base_2`, ...
    QString nameFor(const QString& base);

  private:
    void look();
    void answer(QWidget* window);

    ScreenshotSink& sink_;
    std::filesystem::path package_;
    QTimer timer_;
    QPointer<QWidget> answered_;  // the window answered last
    std::map<QString, int> used_;
};

}  // namespace kvo::gui
