// The yardstick of the start-up benchmark: a bare Qt window of the login
// screen's size, frameless, with one Korean label. Built twice: alone, and
// linked against the libraries the program links (to tell their cost apart).
#include <QApplication>
#include <QLabel>
#include <QWidget>

int main(int argc, char** argv)
{
    QApplication app(argc, argv);
    QWidget window(nullptr, Qt::FramelessWindowHint);
    window.setWindowTitle(QStringLiteral("펀칠리 적립"));
    window.setFixedSize(724, 484);
    QLabel label(QStringLiteral("펀칠리 적립"), &window);
    label.move(20, 20);
    window.show();
    return app.exec();
}
