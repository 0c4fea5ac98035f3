// qr_svg of a version-40 payload against one bare encoding of it at a fixed
// mask: the difference is the eight masks, their scoring and the drawing.
#include <benchmark/benchmark.h>
#include <qrcodegen/qrcodegen.hpp>

#include <string>

#include "servidor/qr_segno.h"

namespace {

const std::string kTexto(2900, 'a');

void BM_QrSvgVersion40(benchmark::State& st) {
  for (auto _ : st) benchmark::DoNotOptimize(servidor::qr_segno::qr_svg(kTexto));
}
BENCHMARK(BM_QrSvgVersion40)->Unit(benchmark::kMillisecond);

void BM_UnaCodificacionVersion40(benchmark::State& st) {
  const std::vector<qrcodegen::QrSegment> segs{
      qrcodegen::QrSegment::makeBytes(std::vector<std::uint8_t>(kTexto.begin(), kTexto.end()))};
  for (auto _ : st)
    benchmark::DoNotOptimize(qrcodegen::QrCode::encodeSegments(segs, qrcodegen::QrCode::Ecc::LOW, 40, 40, 0, false));
}
BENCHMARK(BM_UnaCodificacionVersion40)->Unit(benchmark::kMillisecond);

}  // namespace
