/*
 * Paints a print job onto a paged Qt device in one of three styles: binder sheets, a two-column
 * phone list or address labels. PaintPages sets up one painter whose origin is the paper's corner
 * and whose units are device units, then hands it to the chosen style, which starts its own new
 * pages and returns how many it painted. Layouts are worked out in millimetres and turned into
 * device units through Units. Binder sheets reuse the card view, drawing through PageDrawContext,
 * which swaps dark screen colours for light ones. WritePdf renders everything into memory first
 * and writes the file only afterwards.
 */
#include "platform/qt/print_pages.h"

#include <QBuffer>
#include <QDate>
#include <QFontMetricsF>
#include <QLocale>
#include <QPageLayout>
#include <QPainterPath>
#include <QPdfWriter>
#include <algorithm>

#include "platform/files.h"
#include "platform/qt/painter_context.h"
#include "platform/qt/qt_text.h"
#include "view/card_view.h"

namespace vantry {
namespace {

// The binder as the window shows it, in its own units.
constexpr double kBinderWidth = 500, kBinderHeight = 358;
// Margin, header and footer heights in millimetres, shared by all three styles.
constexpr double kMarginMm = 12, kHeaderMm = 9, kFooterMm = 9;

// Paints the card view onto a page: light where the screen is dark, so that
// a printer lays down lines and text, not areas of ink.
class PageDrawContext : public PainterDrawContext {
 public:
  // Keeps the painter by reference, so the painter must outlive this context.
  explicit PageDrawContext(QPainter& painter) : painter_(painter) {}

  // A card's lines stay inside its box, as on the screen.
  void ClipToRows(int left, int top, int right, int pitch, int band_height, int rows) override {
    // The clip is the union of `rows` bands, each band_height tall and pitch apart: top 10, pitch
    // 12, band 10 and rows 3 give bands starting at 10, 22 and 34, in the units of the current
    // transform.
    QPainterPath bands;
    for (int k = 0; k < rows; ++k) bands.addRect(left, top + pitch * k, right - left, band_height);
    painter_.setClipPath(bands);
  }
  // Turns clipping off altogether rather than going back to an earlier clip.
  void ResetClip() override { painter_.setClipping(false); }

 protected:
  QPainter& Painter() override { return painter_; }
  QColor Ink(Rgb c, InkUse use) const override {
    // Integer weighted brightness from 0 to 255: pure blue (0, 0, 255) gives 114 * 255 / 1000 =
    // 29.
    const int luma = (c.r * 299 + c.g * 587 + c.b * 114) / 1000;
    switch (use) {
      case InkUse::kPen:
        // Black and other very dark pens become a softer grey-blue on paper.
        return luma < 60 ? QColor(90, 90, 110) : QColor(c.r, c.g, c.b);
      case InkUse::kFill:
      case InkUse::kTextBackground:
        if (c == Rgb{0, 255, 255}) return Qt::white;  // no highlighted card on paper
        // Fills and text backgrounds darker than 160 become a light grey, so the blue above prints
        // as (236, 236, 236).
        return luma < 160 ? QColor(236, 236, 236) : QColor(c.r, c.g, c.b);
      case InkUse::kText:
        // Light text, drawn over a dark fill on screen, turns black so it stays readable on the
        // lightened fill.
        return luma > 150 ? Qt::black : QColor(c.r, c.g, c.b);
    }
    // Reached only for an InkUse value outside the four cases.
    return QColor(c.r, c.g, c.b);
  }
  QFont SystemFont() const override {
    QFont font = QApplication::font();
    font.setPixelSize(11);  // in binder units, whatever the device
    return font;
  }

 private:
  QPainter& painter_;
};

// Millimetres to device units of the painter's device.
struct Units {
  // Device units per millimetre: at the PDF's 600 dpi this is 600 / 25.4, about 23.6, so a 12 mm
  // margin is about 283 units.
  double per_mm;
  double operator()(double mm) const { return mm * per_mm; }
  QRectF Rect(const Rect& r) const { return QRectF((*this)(r.x), (*this)(r.y), (*this)(r.width), (*this)(r.height)); }
};

// One line of text in `box`, cut with "…" to its width, in its own direction.
void DrawLine(QPainter& p, QPaintDevice& device, const QFont& font, const std::string& text, const QRectF& box) {
  p.setFont(font);
  // Measured with the device's own metrics, so the cut matches what the device will render.
  const QString shown = QFontMetricsF(font, &device).elidedText(ToQt(text), Qt::ElideRight, box.width());
  // AlignAbsolute keeps "left" meaning the left edge even when the direction is right-to-left, so
  // every line starts flush left.
  QTextOption option(Qt::AlignLeft | Qt::AlignAbsolute | Qt::AlignVCenter);
  option.setTextDirection(shown.isRightToLeft() ? Qt::RightToLeft : Qt::LeftToRight);
  option.setWrapMode(QTextOption::NoWrap);
  p.drawText(box, shown, option);
}

QFont PointFont(double points, bool bold = false) {
  // The style hint lets Qt pick another sans-serif face when this family is not installed.
  QFont font(QStringLiteral("Liberation Sans"));
  font.setStyleHint(QFont::SansSerif);
  font.setPointSizeF(points);
  font.setBold(bold);
  return font;
}

// The page header (the book's name) and footer (page number and date).
void PaintFrame(QPainter& p, const Units& u, const PaperSize& paper, const std::string& title, int page) {
  p.save();
  p.setPen(Qt::black);
  p.setFont(PointFont(10, true));
  const double width = paper.width_mm - 2 * kMarginMm;
  // The header box starts 2 mm above the top margin, and a long title is shortened in the middle
  // to fit the width.
  p.drawText(QRectF(u(kMarginMm), u(kMarginMm - 2), u(width), u(kHeaderMm)), Qt::AlignLeft | Qt::AlignTop,
             QFontMetricsF(p.font()).elidedText(ToQt(title), Qt::ElideMiddle, u(width)));
  p.setFont(PointFont(8));
  // The footer box reaches 4 mm into the bottom margin, and both texts sit on its bottom edge.
  const QRectF footer(u(kMarginMm), u(paper.height_mm - kMarginMm - kFooterMm + 4), u(width), u(kFooterMm));
  p.drawText(footer, Qt::AlignLeft | Qt::AlignBottom, QStringLiteral("Page %1").arg(page));
  p.drawText(footer, Qt::AlignRight | Qt::AlignBottom, QLocale().toString(QDate::currentDate(), QLocale::ShortFormat));
  p.restore();
}

int PaintBinder(const PrintJob& job, QPagedPaintDevice& device, QPainter& p, const Units& u, const PaperSize& paper) {
  CardStore& store = job.book.store;
  const std::vector<CardRef> cards = VisibleCards(store);
  const double width = paper.width_mm - 2 * kMarginMm;
  const double height = paper.height_mm - 2 * kMarginMm - kHeaderMm - kFooterMm;
  constexpr int kSheetsPerPage = 2;
  constexpr double kGapMm = 6;
  // Millimetres per binder unit, limited by the width or by two sheets plus one gap fitting the
  // height. On A4 (210 × 297) this is min(186 / 500, 249 / 716), about 0.348, so each sheet is
  // about 174 × 125 mm.
  const double scale_mm = std::min(width / kBinderWidth, (height - kGapMm) / (kSheetsPerPage * kBinderHeight));
  const double sheet_w = kBinderWidth * scale_mm, sheet_h = kBinderHeight * scale_mm;

  PageDrawContext dc(p);
  dc.SetCardFont(job.card_font);
  CardView view(job.book, dc);
  view.ComputeCardLayout();
  int page = 0;
  // Four cards per sheet and two sheets per page: cards 0–3 fill the top slot, 4–7 the bottom one,
  // and card 8 starts page 2. The `page == 0` test makes the loop run once even with no cards.
  for (std::size_t first = 0; first < cards.size() || page == 0; first += 4) {
    const int slot = static_cast<int>((first / 4) % kSheetsPerPage);
    if (slot == 0) {
      if (page > 0) device.newPage();
      PaintFrame(p, u, paper, job.title, ++page);
    }
    // With no cards the result is one page that has only its header and footer.
    if (cards.empty()) break;
    p.save();
    // Centres the sheet across the page; the second slot is pushed down by one sheet height plus
    // the gap.
    p.translate(u(kMarginMm + (width - sheet_w) / 2), u(kMarginMm + kHeaderMm + slot * (sheet_h + kGapMm)));
    // From here on, one binder unit is scale_mm millimetres in device units.
    p.scale(u(scale_mm), u(scale_mm));
    view.PaintBinderFrame();
    // The sheet from this card on, with no card highlighted.
    view.sheet[0] = cards[first];
    view.keep_sheet = true;
    view.ShowSheet(cards[first]);
    p.restore();
  }
  return page;
}

int PaintPhoneList(const PrintJob& job, QPagedPaintDevice& device, QPainter& p, const Units& u,
                   const PaperSize& paper) {
  const std::vector<PhoneRow> rows = PhoneListRows(job.book.store);
  constexpr double kGutterMm = 8;
  const double column_w = (paper.width_mm - 2 * kMarginMm - kGutterMm) / 2;
  const double top = kMarginMm + kHeaderMm, bottom = paper.height_mm - kMarginMm - kFooterMm;
  const QFont heading = PointFont(12, true), name = PointFont(9, true), detail = PointFont(8);
  // Font heights turned from device units into millimetres; a heading gets 1.5 mm more for the
  // rule under it.
  const double heading_h = QFontMetricsF(heading, &device).height() / u.per_mm + 1.5;
  const double name_h = QFontMetricsF(name, &device).height() / u.per_mm;
  const double detail_h = QFontMetricsF(detail, &device).height() / u.per_mm;

  int page = 1, column = 0;
  double y = top;
  PaintFrame(p, u, paper, job.title, page);
  // Moves to the next column, or to a new page with its frame after the second column, always back
  // at the top.
  auto next_column = [&] {
    if (++column == 2) {
      column = 0;
      device.newPage();
      PaintFrame(p, u, paper, job.title, ++page);
    }
    y = top;
  };
  auto text = [&](const QFont& font, const std::string& s, double h) {
    const double x = kMarginMm + column * (column_w + kGutterMm);
    DrawLine(p, device, font, s, QRectF(u(x), u(y), u(column_w), u(h)));
    y += h;
  };
  p.setPen(Qt::black);
  for (const PhoneRow& row : rows) {
    // A name line, an optional phone line, an optional email line, and 1.2 mm of spacing.
    const double entry_h = name_h + (row.phones.empty() ? 0 : detail_h) + (row.email.empty() ? 0 : detail_h) + 1.2;
    // A heading never ends a column without its first entry.
    if (y + (row.heading.empty() ? 0 : heading_h) + entry_h > bottom) next_column();
    if (!row.heading.empty()) {
      // Extra space above a heading only when it is not the first thing in the column.
      if (y > top) y += 1.5;
      text(heading, row.heading, heading_h - 1.5);
      const double x = kMarginMm + column * (column_w + kGutterMm);
      // The rule sits directly under the heading text, with 1.5 mm below it.
      p.drawLine(QPointF(u(x), u(y)), QPointF(u(x + column_w), u(y)));
      y += 1.5;
    }
    text(name, row.name, name_h);
    if (!row.phones.empty()) text(detail, row.phones, detail_h);
    if (!row.email.empty()) text(detail, row.email, detail_h);
    y += 1.2;
  }
  return page;
}

int PaintLabels(const PrintJob& job, QPagedPaintDevice& device, QPainter& p, const Units& u) {
  const CardStore& store = job.book.store;
  const std::vector<LabelSheet>& sheets = LabelSheets();
  // An out-of-range sheet index is clamped to the first or last sheet.
  const LabelSheet& sheet = sheets[static_cast<std::size_t>(std::clamp(job.options.label_sheet, 0,
                                                                       static_cast<int>(sheets.size()) - 1))];
  const int per = sheet.PerSheet();
  const int start = sheet.Start(job.options.label_start);
  // The work address when the display options show it instead of the home one.
  const auto& display = job.book.settings.display;
  const bool work = display[kShowWorkAddress].shown != 0 && display[kShowHomeAddress].shown == 0;
  const std::vector<CardRef> cards = VisibleCards(store);
  constexpr double kPaddingMm = 2.5;  // above and below the lines
  p.setPen(Qt::black);
  int page = 1;
  for (std::size_t i = 0; i < cards.size(); ++i) {
    const int position = start + static_cast<int>(i);
    // A new page each time the position wraps. With 30 labels per sheet and start 5, card 25 lands
    // at position 30, which is the first label of page 2.
    if (position > 0 && position % per == 0) {
      device.newPage();
      ++page;
    }
    const Rect label = LabelRect(sheet, position % per);
    const std::vector<std::string> lines = LabelLines(store, cards[i], work);
    // The largest type up to 11 points that fits the label's height.
    double points = 11;
    QFont font = PointFont(points);
    const double room = label.height - 2 * kPaddingMm;
    // Shrinks the type by half a point until all the lines fit; at 6 points it stops even if they
    // still do not fit.
    while (points > 6 && QFontMetricsF(font, &device).height() / u.per_mm * static_cast<double>(lines.size()) > room)
      font.setPointSizeF(points -= 0.5);
    const double line_h = QFontMetricsF(font, &device).height() / u.per_mm;
    const double width = label.width - 2 * sheet.inset_mm;
    // Centres the lines vertically within the padded room, never starting above the top padding.
    double y = label.y + kPaddingMm + std::max(0.0, (room - line_h * static_cast<double>(lines.size())) / 2);
    for (std::size_t k = 0; k < lines.size(); ++k) {
      // Only the first line of each label is bold.
      font.setBold(k == 0);
      DrawLine(p, device, font, lines[k], QRectF(u(label.x + sheet.inset_mm), u(y), u(width), u(line_h)));
      y += line_h;
    }
  }
  return page;
}

}  // namespace

PaperSize JobPaper(const PrintOptions& options, const PaperSize& fallback) {
  // A label job always uses its sheet's paper and ignores the paper option.
  if (options.style == PrintStyle::kLabels) {
    const auto& sheets = LabelSheets();
    return sheets[static_cast<std::size_t>(std::clamp(options.label_sheet, 0, static_cast<int>(sheets.size()) - 1))]
        .paper;  // a label sheet has its paper
  }
  if (options.paper == "A4") return kA4;
  if (options.paper == "Letter") return kLetter;
  // Any name other than "A4" or "Letter", including an empty one, falls back.
  return fallback;
}

int PaintPages(const PrintJob& job, QPagedPaintDevice& device) {
  CardStore& store = job.book.store;
  // Saved here and restored after painting, so nothing the styles do to the current card outlives
  // the job.
  const CardRef current = store.current();
  const PaperSize paper = JobPaper(job.options, job.paper);
  QPainter p(&device);
  p.setRenderHint(QPainter::Antialiasing, true);
  p.setRenderHint(QPainter::TextAntialiasing, true);
  // The device's page in millimetres: the painter's origin is the paper's corner.
  const QPageLayout layout = device.pageLayout();
  // The horizontal DPI is used for both axes.
  const Units u{device.logicalDpiX() / 25.4};
  const QPointF origin = layout.paintRect(QPageLayout::Millimeter).topLeft();  // (0, 0) on a full page
  // paintRect's corner in millimetres; moving the painter back by it puts (0, 0) at the paper's
  // corner.
  p.translate(-u(origin.x()), -u(origin.y()));
  int pages = 0;
  switch (job.options.style) {
    case PrintStyle::kBinder: pages = PaintBinder(job, device, p, u, paper); break;
    case PrintStyle::kPhoneList: pages = PaintPhoneList(job, device, p, u, paper); break;
    case PrintStyle::kLabels: pages = PaintLabels(job, device, p, u); break;
  }
  // The painter is ended before returning, so the device finishes the last page.
  p.end();
  store.set_current(current);
  return pages;
}

bool WritePdf(const PrintJob& job, const std::string& path, std::string* error) {
  QByteArray bytes;
  {
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    QPdfWriter pdf(&buffer);
    const PaperSize paper = JobPaper(job.options, job.paper);
    pdf.setPageSize(QPageSize(QSizeF(paper.width_mm, paper.height_mm), QPageSize::Millimeter,
                              QString::fromUtf8(paper.name.data(), static_cast<qsizetype>(paper.name.size()))));
    // Zero margins give a paint rectangle that starts at the paper's corner.
    pdf.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    pdf.setResolution(600);
    pdf.setTitle(ToQt(job.title));
    pdf.setCreator(QStringLiteral("Vantry"));
    PaintPages(job, pdf);
  }
  // The file is written only once, from the complete bytes; any failure comes back as false with
  // `error` set.
  return WriteFileAtomically(path, std::string(bytes.constData(), static_cast<std::size_t>(bytes.size())), error);
}

}  // namespace vantry
