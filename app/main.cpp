// The desktop program's entry point.
#include <QApplication>

#include "core/app_info.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    QApplication::setApplicationName(vf::APP_NAME);
    QApplication::setOrganizationName(vf::ORG_NAME);
    return 0;
}
