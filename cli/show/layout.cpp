/*
 * Measures first and draws second. compose cuts the picture into equal panels, runs layOutLegend
 * without an image to learn how many lines the legends need, and sets strips aside for captions
 * and legends. One camera is then framed for the rectangle left over, and the drawing work is
 * added up before the final image is made. The second layOutLegend call repeats the arithmetic of
 * the first, so both must get the same width and scale, or the legend would not fit the strip
 * measured for it.
 */
#include "cli/show/layout.h"

#include <algorithm>
#include <cmath>

#include "cli/options/exit_status.h"
#include "cli/show/font.h"

namespace picture {
namespace {

constexpr Rgb separator{70, 76, 86};
constexpr Rgb barEdge{200, 200, 200};

// Letters grow with the picture so that they stay readable on large ones, as long as captions fit a panel.
int textScale(int height, int panelWidth) { return std::clamp(std::min(height / 400, panelWidth / 200), 1, 4); }

// One line of letters with 3 * scale above it, where compose starts the text, and as much below.
int captionHeight(int scale) { return glyphHeight * scale + 6 * scale; }
// Room for a bar as high as a letter and, below it, a tick mark and its label; lines of swatches
// use the same height.
int legendLineHeight(int scale) { return (2 * glyphHeight + 4) * scale; }

// Lays out the legend's title, bar and swatches left to right from x, a new
// line below when the next does not fit in width; draws them when image is
// given. Returns the lines used.
int layOutLegend(Image* image, const Legend& legend, int x, int y, int width, int scale) {
  const int pad = 3 * scale, box = glyphHeight * scale, start = x + pad, end = x + width - pad;
  int at = start, lines = 1;
  auto place = [&](int itemWidth) {
    // Without at > start, an item wider than the whole line would leave an empty line before it.
    // At scale 1 and width 100 from x = 0, start is 3 and end 97: an item of 60 goes to 3 and
    // moves at to 72, so one of 30 would reach 102 and starts the next line.
    if (at > start && at + itemWidth > end) {
      at = start;
      ++lines;
    }
    const int left = at;
    at += itemWidth + 3 * pad;
    return left;
  };
  // Reads lines as it stands, so call it after place, which may have opened a new line.
  auto top = [&] { return y + (lines - 1) * legendLineHeight(scale); };

  if (!legend.title.empty()) {
    bool cut = false;
    const std::string_view title = fitText(legend.title, end - start, scale, cut);
    // A cut title is followed by a gap of scale and two dots, which count towards its width.
    const int titleWidth = textWidth(title, scale) + (cut ? scale + textWidth("..", scale) : 0);
    const int left = place(titleWidth);
    if (image != nullptr) {
      drawText(*image, left, top(), title, colours::text, scale);
      if (cut) drawText(*image, left + textWidth(title, scale) + scale, top(), "..", colours::text, scale);
    }
  }
  const int barWidth = std::min(100 * scale, end - start - 2 * pad);
  // A bar squeezed below 20 * scale is left out with its ticks; the limit also keeps barWidth - 1
  // above zero in the divisions below.
  if (legend.bar != nullptr && barWidth >= 20 * scale) {
    // The bar sits pad further in, and at moves on by the same pad, so that labels may overhang
    // both ends of the bar without touching the next item.
    const int left = place(barWidth) + pad;
    at += pad;
    if (image != nullptr) {
      const int y0 = top();
      const float low = legend.bar->low(), high = legend.bar->high();
      for (int column = 0; column < barWidth; ++column)
        image->fillRect({left + column, y0, 1, box}, legend.bar->at(float(column) / float(barWidth - 1)));
      image->fillRect({left - 1, y0 - 1, barWidth + 2, 1}, barEdge);
      image->fillRect({left - 1, y0 + box, barWidth + 2, 1}, barEdge);
      // Tick labels below the bar, centred on their value, kept within the bar's reach.
      for (const auto& [label, value] : legend.ticks) {
        // A ramp whose ends are equal puts its ticks at the right end instead of dividing by zero.
        // On a bar of 100 columns from -1 to 1, the value 0 gives 0.5, and 49.5 rounds to column
        // 50.
        const float fraction = high > low ? (value - low) / (high - low) : 1;
        const int tickX = left + int(std::lround(fraction * float(barWidth - 1)));
        const int labelWidth = textWidth(label, scale);
        image->fillRect({tickX, y0 + box, 1, 2 * scale}, barEdge);
        drawText(*image, std::clamp(tickX - labelWidth / 2, left - pad, left + barWidth + pad - labelWidth),
                 y0 + box + 2 * scale + 1, label, colours::text, scale);
      }
    }
  }
  for (const auto& [label, colour] : legend.swatches) {
    const int left = place(box + 2 * scale + textWidth(label, scale));
    if (image != nullptr) {
      image->fillRect({left, top(), box, box}, colour);
      drawText(*image, left + box + 2 * scale, top(), label, colours::text, scale);
    }
  }
  // At least 1, even for a legend that holds nothing.
  return lines;
}

// Runs of panels side by side with the same legend: first panel, end.
std::vector<std::pair<std::size_t, std::size_t>> legendRuns(std::span<const PanelContent> panels) {
  // The runs cover the panels in order without gaps. Legends 0, 0, 1 give {0, 2} and {2, 3}; 0, 1,
  // 0 give three runs, since only neighbours are joined.
  std::vector<std::pair<std::size_t, std::size_t>> runs;
  for (std::size_t i = 0; i < panels.size();) {
    std::size_t end = i + 1;
    while (end < panels.size() && panels[end].legend == panels[i].legend) ++end;
    runs.emplace_back(i, end);
    i = end;
  }
  return runs;
}

}  // namespace

Composition compose(View view, const Box& framed, int width, int height, std::span<const PanelContent> panels,
                    std::span<const Legend> legends, std::uint64_t workLimit) {
  Composition composition;
  // Leaves before the division by the number of panels.
  if (panels.empty()) {
    composition.image = Image(width, height, colours::background);
    return composition;
  }
  // Equal panels, so that one camera fits them all; spare columns stay background on the right.
  const int panelWidth = width / int(panels.size());
  // The tighter of the two limits decides: height 1200 allows 3 and a panel width of 500 allows 2,
  // so the scale is 2.
  const int scale = textScale(height, panelWidth);
  const auto runs = legendRuns(panels);
  int legendLines = 0;
  // A legend index past the end of legends means no legend, and such a run asks for no lines. The
  // strip is as high as the run with the most lines needs.
  for (const auto& [begin, end] : runs)
    if (panels[begin].legend < legends.size())
      legendLines = std::max(legendLines, layOutLegend(nullptr, legends[panels[begin].legend], 0, 0,
                                                       int(end - begin) * panelWidth, scale));
  int captionStrip = captionHeight(scale), legendStrip = legendLines * legendLineHeight(scale) + (legendLines ? 4 * scale : 0);
  // Too small a picture for words: the objects take all of it.
  if (height < 3 * (captionStrip + legendStrip) || panelWidth < 40 * scale) captionStrip = legendStrip = 0;
  const Rect first{0, captionStrip, panelWidth, height - captionStrip - legendStrip};
  const Camera camera = Camera::framing(view, framed, first.width, first.height);
  // Areas differ in x alone; their size is the one the camera was framed for.
  auto areaOf = [&](std::size_t i) { return Rect{int(i) * panelWidth, first.y, first.width, first.height}; };

  std::uint64_t work = 0;
  for (std::size_t i = 0; i < panels.size(); ++i)
    if (panels[i].mesh != nullptr) work += drawingWork(areaOf(i), camera, *panels[i].mesh);
  // A total equal to the limit is still drawn.
  if (work > workLimit)
    throw cli::UsageError("the picture would take " + std::to_string(work) +
                          " pixels of drawing (the triangles' areas, those hidden behind others too), more than the " +
                          std::to_string(workLimit) +
                          " show draws for one picture; give a smaller --size, or fewer layers with --fg");

  composition.image = Image(width, height, colours::background);
  Image& image = composition.image;
  for (std::size_t i = 0; i < panels.size(); ++i) {
    const PanelContent& content = panels[i];
    const Rect area = areaOf(i);
    // Every panel is reported, one without a mesh too, so indexes match those of the input.
    composition.panels.push_back({area, camera});
    if (content.mesh != nullptr) {
      if (content.ramp != nullptr) drawValues(image, area, camera, *content.mesh, content.cornerValues, *content.ramp);
      else drawUvs(image, area, camera, *content.mesh, content.cornerUvs, content.checker);
    }
    // Drawn after the mesh, over the first column of the panel's area, and stops above the legend
    // strip, which has its own separators.
    if (i > 0) image.fillRect({area.x, 0, 1, height - legendStrip}, separator);
    if (captionStrip > 0) {
      bool cut = false;
      const int pad = 3 * scale;
      std::string_view caption = fitText(content.caption, panelWidth - 2 * pad, scale, cut);
      drawText(image, area.x + pad, pad, caption, colours::text, scale);
      if (cut) drawText(image, area.x + pad + textWidth(caption, scale) + scale, pad, "..", colours::text, scale);
    }
  }

  if (legendStrip > 0) {
    // Panels next to each other with the same legend share one stretch of the strip.
    image.fillRect({0, height - legendStrip, width, 1}, separator);
    for (const auto& [begin, end] : runs) {
      if (panels[begin].legend < legends.size())
        layOutLegend(&image, legends[panels[begin].legend], int(begin) * panelWidth, height - legendStrip + 3 * scale,
                     int(end - begin) * panelWidth, scale);
      // Only between runs, so no line cuts through a legend that several panels share.
      if (begin > 0) image.fillRect({int(begin) * panelWidth, height - legendStrip, 1, legendStrip}, separator);
    }
  }
  return composition;
}

}  // namespace picture
