#include <QApplication>
#include <QMessageBox>

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QMessageBox::information(nullptr, "Zorvik Quillmark",
                             "The main window is not built yet.");
    return 0;
}
