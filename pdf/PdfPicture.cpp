// Pictures on the page: the picture view's graphic as a bitmap, compressed
// as JPEG, with its transparency as a soft mask. Each distinct image (and
// mask) is written once per document and shared by every page showing it.

#include <algorithm>
#include <cmath>
#include <csetjmp>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <stdexcept>

#include <jpeglib.h>

#include "platform/rtl/Md5.h"
#include "pdf/PdfExport.h"

namespace pdf {

using namespace engine;

namespace {

// The largest bitmap side written; a larger picture is scaled down to it.
constexpr int MaxBitmapSide = 4096;

// libjpeg's default error handler ends the process; this one returns to
// the encoder's caller, which turns the message into an exception.
struct TJpegError {
    jpeg_error_mgr Base;
    std::jmp_buf Jump;
    char Message[JMSG_LENGTH_MAX];
};

void OnJpegError(j_common_ptr info)
{
    auto* e = reinterpret_cast<TJpegError*>(info->err);
    e->Base.format_message(info, e->Message);
    std::longjmp(e->Jump, 1);
}

struct TJpegOutput {
    unsigned char* Data = nullptr;
    unsigned long Size = 0;
};

// A baseline JPEG of the RGB rows; false with `message` set on failure.
bool EncodeJpeg(const unsigned char* rgb, int width, int height, int quality, TJpegOutput& out, char* message)
{
    jpeg_compress_struct c;
    TJpegError err;
    c.err = jpeg_std_error(&err.Base);
    err.Base.error_exit = OnJpegError;
    if (setjmp(err.Jump)) {
        std::memcpy(message, err.Message, JMSG_LENGTH_MAX);
        jpeg_destroy_compress(&c);
        return false;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, &out.Data, &out.Size);
    c.image_width = static_cast<JDIMENSION>(width);
    c.image_height = static_cast<JDIMENSION>(height);
    c.input_components = 3;
    c.in_color_space = JCS_RGB;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, std::clamp(quality, 0, 100), TRUE);
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        JSAMPROW row = const_cast<JSAMPROW>(rgb + static_cast<std::size_t>(c.next_scanline) * width * 3);
        jpeg_write_scanlines(&c, &row, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return true;
}

std::string Jpeg(const std::vector<unsigned char>& rgb, int width, int height, int quality)
{
    TJpegOutput out;
    char message[JMSG_LENGTH_MAX] = {};
    const bool ok = EncodeJpeg(rgb.data(), width, height, quality, out, message);
    std::string data = ok ? std::string(reinterpret_cast<const char*>(out.Data), out.Size) : std::string();
    std::free(out.Data);
    if (!ok) throw std::runtime_error(std::string("A picture could not be compressed: ") + message);
    return data;
}

TPDFXObjectHash Digest(std::string_view bytes)
{
    TPDFXObjectHash h{};
    rtl::Md5OfBuffer(bytes.data(), static_cast<int>(bytes.size()), h.data());
    return h;
}

} // namespace

TPictureResolution PictureResolution(const TReportView& view, bool printOptimized, int quality)
{
    const bool plainBrush = view.BrushStyle == TBrushStyle::bsSolid || view.BrushStyle == TBrushStyle::bsClear;
    const bool barCode = std::strcmp(view.ClassName(), "TReportBarCodeView") == 0;
    TPictureResolution r;
    r.Factor = (printOptimized || view.Kind() == TViewKind::Memo) && plainBrush ? 3 : 1;
    if (barCode && !printOptimized) r.Factor = 2;
    r.Quality = quality;
    if (barCode || view.Kind() == TViewKind::Line || view.Kind() == TViewKind::Shape) r.Quality = quality + 5;
    r.Quality = std::min(r.Quality, 100);
    return r;
}

int TPDFExport::SharedXObject(const TPDFXObjectHash& hash)
{
    for (std::size_t i = 0; i < FXObjects.size(); ++i)
        if (FXObjects[i].ObjId != 0 && FXObjects[i].Hash == hash) return static_cast<int>(i);
    return -1;
}

void TPDFExport::WritePicture(TReportView& view)
{
    auto* picture = view.Kind() == TViewKind::Picture ? static_cast<TReportPictureView*>(&view) : nullptr;
    const TReportGraphic* graphic = picture && picture->Picture ? picture->Picture.get() : nullptr;
    // An empty graphic (or a view this build can't draw into a bitmap, such
    // as a bar code) shows only its frame.
    if (!graphic || graphic->Empty() || graphic->Pixels.size() < static_cast<std::size_t>(graphic->Width) *
                                                                      static_cast<std::size_t>(graphic->Height)) {
        DrawFrame(view);
        return;
    }
    const double bw = view.Width, bh = view.Height;
    const int gw = graphic->Width, gh = graphic->Height;
    auto nearest = [](double v) { return std::max(1, static_cast<int>(std::nearbyint(v))); };
    const TPictureResolution resolution = PictureResolution(view, PrintOptimized, Quality);
    const int m = resolution.Factor;

    // The bitmap: a stretched picture at its own size (the page scales it,
    // so it is not squeezed twice); a centred one on the object's box, and
    // any other cut to the object's box, each at m bitmap pixels per report
    // pixel. perX, perY: bitmap pixels per picture pixel.
    int bmpWidth = 0, bmpHeight = 0;
    int srcX = 0, srcY = 0;
    double perX = 1, perY = 1;
    if (picture->Center) {
        bmpWidth = nearest(m * bw);
        bmpHeight = nearest(m * bh);
        perX = perY = m;
        srcX = (gw - nearest(bw)) / 2;
        srcY = (gh - nearest(bh)) / 2;
    } else if (picture->Stretched) {
        bmpWidth = gw;
        bmpHeight = gh;
    } else {
        if (bw < gw) {
            bmpWidth = nearest(m * bw);
            perX = m;
        } else bmpWidth = gw;
        if (bh < gh) {
            bmpHeight = nearest(m * bh);
            perY = m;
        } else bmpHeight = gh;
    }
    // Capped: a huge picture is sampled down.
    const double scale = std::min(1.0, static_cast<double>(MaxBitmapSide) / std::max(bmpWidth, bmpHeight));
    const int outW = std::max(1, static_cast<int>(bmpWidth * scale));
    const int outH = std::max(1, static_cast<int>(bmpHeight * scale));
    perX *= scale;
    perY *= scale;

    const bool masked = picture->Transparent && Transparency;
    const std::uint32_t key = static_cast<std::uint32_t>(picture->TransparentColor) & 0xFFFFFF;
    const bool byAlpha = graphic->Transparent;
    const bool keyed = picture->TransparentColor != clNone;
    std::vector<unsigned char> rgb(static_cast<std::size_t>(outW) * outH * 3);
    std::string mask;
    if (masked) mask.assign(static_cast<std::size_t>(outW) * outH, '\0');
    bool anyTransparent = false;
    for (int y = 0; y < outH; ++y) {
        for (int x = 0; x < outW; ++x) {
            const int sx = srcX + static_cast<int>(x / perX), sy = srcY + static_cast<int>(y / perY);
            const bool inside = sx >= 0 && sy >= 0 && sx < gw && sy < gh;
            const std::uint32_t p = inside ? graphic->Pixels[static_cast<std::size_t>(sy) * gw + sx] : 0x00FFFFFF;
            const std::size_t i = static_cast<std::size_t>(y) * outW + x;
            rgb[i * 3] = static_cast<unsigned char>(p >> 16);
            rgb[i * 3 + 1] = static_cast<unsigned char>(p >> 8);
            rgb[i * 3 + 2] = static_cast<unsigned char>(p);
            if (masked) {
                // The colour key is in the report's colour order (0xBBGGRR).
                const std::uint32_t bgr = ((p & 0xFF) << 16) | (p & 0xFF00) | ((p >> 16) & 0xFF);
                unsigned char a = !inside                 ? 0
                                  : byAlpha               ? static_cast<unsigned char>(p >> 24)
                                  : keyed && bgr == key   ? 0
                                                          : 255;
                mask[i] = static_cast<char>(a);
                anyTransparent = anyTransparent || a != 255;
            }
        }
    }

    const std::string jpeg = Jpeg(rgb, outW, outH, resolution.Quality);

    int maskObject = 0;
    const bool withMask = masked && anyTransparent;
    if (withMask) {
        const TPDFXObjectHash h = Digest(mask);
        const int found = SharedXObject(h);
        if (found >= 0) maskObject = FXObjects[static_cast<std::size_t>(found)].ObjId;
        else {
            maskObject = FDocument.NewObjectNumber();
            FXObjects.push_back({maskObject, h});
            FDocument.WriteObjectHeader(maskObject);
            FDocument.WriteLine("<< /Type /XObject /Subtype /Image /Width " + std::to_string(outW) + " /Height " +
                                std::to_string(outH) + " /ColorSpace /DeviceGray /BitsPerComponent 8");
            FDocument.WriteStreamObject(mask, maskObject, FDocument.StreamOptions(TStreamDictionary::Continued));
        }
    }
    const TPDFXObjectHash h = Digest(withMask ? mask + jpeg : jpeg);
    int r = SharedXObject(h);
    if (r < 0) {
        const int n = FDocument.NewObjectNumber();
        r = static_cast<int>(FXObjects.size());
        FXObjects.push_back({n, h});
        FDocument.WriteObjectHeader(n);
        std::string dict = "<< /Type /XObject /Subtype /Image /Width " + std::to_string(outW) + " /Height " +
                           std::to_string(outH) + " /ColorSpace /DeviceRGB /BitsPerComponent 8 /Filter /DCTDecode";
        if (withMask) dict += " /SMask " + std::to_string(maskObject) + " 0 R";
        FDocument.WriteLine(dict);
        // Already compressed: written as it is (and encrypted when protected).
        FDocument.WriteStreamObject(jpeg, n, {TStreamCompression::None, TStreamDictionary::Continued});
    }

    // Display size: the object's box, kept to the picture's proportions
    // when asked, never larger than an unstretched picture.
    double dw = bw, dh = bh;
    if (picture->Stretched && !picture->Center && picture->KeepAspectRatio) {
        const double kx = bw / gw, ky = bh / gh;
        if (kx < ky) dh = gh * kx;
        else dw = gw * ky;
    } else if (!picture->Stretched && !picture->Center) {
        dw = std::min(bw, static_cast<double>(gw));
        dh = std::min(bh, static_cast<double>(gh));
    }
    FContent.DrawImage(r, view.AbsLeft(), view.AbsTop(), dw, dh);
    DrawFrame(view);
}

} // namespace pdf
