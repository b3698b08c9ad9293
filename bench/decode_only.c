/* The yardstick for whole runs: decodes a JPEG, PNG, WebP, AVIF or HEIF file to RGB in
 * memory with libjpeg-turbo, libpng, libwebp, libavif or libheif and does nothing else. */
/* jpeglib.h uses FILE and size_t without including their headers. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <avif/avif.h>
#include <jpeglib.h>
#include <libheif/heif.h>
#include <png.h>
#include <setjmp.h>
#include <webp/decode.h>

/* The library's error manager with a jump target behind it. The base must stay the first member,
   because jpeg_fail casts the library's pointer to it back to the whole struct. */
struct jpeg_failure {
  struct jpeg_error_mgr base;
  jmp_buf jump;
};

/* Takes the place of the library's default handler, which would exit the process. An error_exit
   handler must not return to the library, so it jumps back into decode_jpeg instead. */
static void jpeg_fail(j_common_ptr info) {
  longjmp(((struct jpeg_failure*)info->err)->jump, 1);
}

static int decode_jpeg(FILE* file) {
  struct jpeg_decompress_struct info;
  struct jpeg_failure failure;
  unsigned char* pixels = NULL;
  /* The error manager is attached before the decompressor is created, because creation can already
     report an error through it. */
  info.err = jpeg_std_error(&failure.base);
  failure.base.error_exit = jpeg_fail;
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    free(pixels);
    return 1;
  }
  jpeg_create_decompress(&info);
  jpeg_stdio_src(&info, file);
  jpeg_read_header(&info, TRUE);
  /* Reading the header picks a default output colour space, so the choice of RGB has to come after
     it and before decompression starts. */
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  /* Three bytes a pixel without padding: a width of 4000 gives rows of 12000 bytes. The cast makes
     the products here and in the allocation size_t arithmetic. */
  size_t stride = (size_t)info.output_width * 3;
  pixels = malloc(stride * info.output_height);
  if (pixels == NULL) longjmp(failure.jump, 1);
  /* The library advances output_scanline by the rows it delivered, so it serves both as the loop
     counter and as the index of the next row. */
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  free(pixels);
  return 0;
}

/* Takes a path rather than the open file, as libpng's simplified reader opens the file itself. */
static int decode_png(const char* path) {
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return 1;
  /* Set before the allocation, because PNG_IMAGE_SIZE depends on the format as well as on width
     and height. */
  image.format = PNG_FORMAT_RGB;
  void* pixels = malloc(PNG_IMAGE_SIZE(image));
  if (pixels == NULL) {
    /* Needed only on this path: png_image_finish_read releases the reader's state itself. */
    png_image_free(&image);
    return 1;
  }
  int ok = png_image_finish_read(&image, NULL, pixels, 0, NULL);
  free(pixels);
  return ok ? 0 : 1;
}

/* The whole file in memory, for the decoders that read from memory. */
static unsigned char* read_all(FILE* file, size_t* size) {
  if (fseek(file, 0, SEEK_END) != 0) return NULL;
  long length = ftell(file);
  rewind(file);
  /* An empty file or a failed ftell leaves bytes NULL, and the test below then stops before fread.
     On success the caller owns the buffer. */
  unsigned char* bytes = length > 0 ? malloc((size_t)length) : NULL;
  if (bytes == NULL || fread(bytes, 1, (size_t)length, file) != (size_t)length) {
    free(bytes);
    return NULL;
  }
  *size = (size_t)length;
  return bytes;
}

static int decode_webp(const unsigned char* bytes, size_t size) {
  int width = 0, height = 0;
  uint8_t* pixels = WebPDecodeRGB(bytes, size, &width, &height);
  WebPFree(pixels);
  return pixels != NULL ? 0 : 1;
}

/* Decodes the first image only. The decoder reads from bytes without copying them, so the caller
   must keep them until this returns. */
static int decode_avif(const unsigned char* bytes, size_t size) {
  avifDecoder* decoder = avifDecoderCreate();
  int result = 1;
  if (avifDecoderSetIOMemory(decoder, bytes, size) == AVIF_RESULT_OK &&
      avifDecoderParse(decoder) == AVIF_RESULT_OK && avifDecoderNextImage(decoder) == AVIF_RESULT_OK) {
    avifRGBImage rgb;
    avifRGBImageSetDefaults(&rgb, decoder->image);
    /* The defaults are RGBA at the image's own depth, so a 10-bit image would get two bytes a
       channel. Format and depth must be set before the pixels are allocated, as they decide the
       size. */
    rgb.format = AVIF_RGB_FORMAT_RGB;
    rgb.depth = 8;
    avifRGBImageAllocatePixels(&rgb);
    result = avifImageYUVToRGB(decoder->image, &rgb) == AVIF_RESULT_OK ? 0 : 1;
    avifRGBImageFreePixels(&rgb);
  }
  avifDecoderDestroy(decoder);
  return result;
}

static int decode_heif(const unsigned char* bytes, size_t size) {
  struct heif_context* context = heif_context_alloc();
  /* Handle and image stay NULL until their step succeeds, so a failure at any step can share the
     releases below. */
  struct heif_image_handle* handle = NULL;
  struct heif_image* image = NULL;
  int result = 1;
  if (heif_context_read_from_memory_without_copy(context, bytes, size, NULL).code == heif_error_Ok &&
      heif_context_get_primary_image_handle(context, &handle).code == heif_error_Ok &&
      heif_decode_image(handle, &image, heif_colorspace_RGB, heif_chroma_interleaved_RGB, NULL).code ==
          heif_error_Ok) {
    result = 0;
  }
  heif_image_release(image);
  heif_image_handle_release(handle);
  heif_context_free(context);
  return result;
}

/* WebP, AVIF or HEIF by their signatures, read from memory; -1 for another kind. */
static int decode_from_memory(FILE* file) {
  size_t size = 0;
  unsigned char* bytes = read_all(file, &size);
  if (bytes == NULL) return 1;
  /* Stays -1 when no signature fits or the file is under 12 bytes, which sends main on to PNG. A
     failed read returns 1 instead and ends the run. */
  int result = -1;
  if (size >= 12 && memcmp(bytes, "RIFF", 4) == 0 && memcmp(bytes + 8, "WEBP", 4) == 0) {
    result = decode_webp(bytes, size);
  } else if (size >= 12 && memcmp(bytes + 4, "ftypavif", 8) == 0) {
    /* Tested before the general ftyp case, which would match an AVIF file too. The box starts with
       a 4-byte size, so its type is at offset 4 and its brand at offset 8. */
    result = decode_avif(bytes, size);
  } else if (size >= 12 && memcmp(bytes + 4, "ftyp", 4) == 0) {
    result = decode_heif(bytes, size);
  }
  free(bytes);
  return result;
}

/* Exits with 0 for a decoded image, 1 for a failure and 2 for wrong usage. */
int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: decode-only IMAGE.jpg|IMAGE.png|IMAGE.webp|IMAGE.avif|IMAGE.heic\n");
    return 2;
  }
  FILE* file = fopen(argv[1], "rb");
  if (file == NULL) return 1;
  unsigned char magic[2] = {0, 0};
  size_t got = fread(magic, 1, 2, file);
  /* Puts back the two bytes just read, since decode_jpeg reads from the current position. */
  rewind(file);
  int result = 1;
  if (got == 2 && magic[0] == 0xFF && magic[1] == 0xD8) {
    result = decode_jpeg(file);
    fclose(file);
  } else if ((result = decode_from_memory(file)) >= 0) {
    fclose(file);
  } else {
    fclose(file);
    /* Takes whatever has no other signature, so a file of an unknown kind fails here, when libpng
       refuses it. */
    result = decode_png(argv[1]);
  }
  return result;
}
