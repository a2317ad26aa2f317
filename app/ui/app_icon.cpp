#include "ui/app_icon.h"

#include <QDirIterator>

namespace vf {

QIcon application_icon() {
    // The bundled sizes are listed once, in the build's resource list.
    QIcon icon;
    QDirIterator sizes(QStringLiteral(":/icons"), {QStringLiteral("velnor-fenzo.png")}, QDir::Files,
                       QDirIterator::Subdirectories);
    while (sizes.hasNext()) icon.addFile(sizes.next());
    return icon;
}

}  // namespace vf
