// Writes the program's icon in the hicolor theme's sizes:
//   vantry_icon_sizes SOURCE.png OUT_DIR NAME SIZE...
// makes OUT_DIR/SIZExSIZE/NAME.png for each SIZE.
//
// The icon is drawn on a 64x64 grid. Smaller sizes are scaled down smoothly;
// larger ones by whole multiples of pixels, which keeps its edges sharp
// where smooth scaling up would blur them.
#include <QDir>
#include <QImage>
#include <QString>
#include <cstdio>

int main(int argc, char** argv) {
  if (argc < 5) {
    std::fputs("usage: vantry_icon_sizes SOURCE.png OUT_DIR NAME SIZE...\n", stderr);
    return 2;
  }
  const QImage source = QImage(QString::fromLocal8Bit(argv[1])).convertToFormat(QImage::Format_ARGB32);
  if (source.isNull()) {
    std::fprintf(stderr, "vantry_icon_sizes: cannot read %s\n", argv[1]);
    return 1;
  }
  const QString out_dir = QString::fromLocal8Bit(argv[2]);
  const QString name = QString::fromLocal8Bit(argv[3]);
  for (int i = 4; i < argc; ++i) {
    const int size = QString::fromLocal8Bit(argv[i]).toInt();
    if (size <= 0) {
      std::fprintf(stderr, "vantry_icon_sizes: %s is no size\n", argv[i]);
      return 2;
    }
    const bool whole_multiple = size >= source.width() && size % source.width() == 0;
    const QImage icon = source.scaled(size, size, Qt::IgnoreAspectRatio,
                                      whole_multiple ? Qt::FastTransformation : Qt::SmoothTransformation);
    const QString dir = QStringLiteral("%1/%2x%2").arg(out_dir).arg(size);
    const QString file = QStringLiteral("%1/%2.png").arg(dir, name);
    if (!QDir().mkpath(dir) || !icon.save(file, "PNG")) {
      std::fprintf(stderr, "vantry_icon_sizes: cannot write %s\n", qPrintable(file));
      return 1;
    }
  }
  return 0;
}
