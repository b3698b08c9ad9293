/* The floor for whole runs: sees every pixel once. Decodes a JPEG or PNG file, mapped,
 * with libjpeg-turbo or libpng, into one strip of rows reused for the whole image, and
 * does nothing else. No whole-image buffer is ever made. */
/* jpeglib.h uses FILE and size_t without including their headers. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <fcntl.h>
#include <jpeglib.h>
#include <png.h>
#include <setjmp.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

struct jpeg_failure {
  struct jpeg_error_mgr base;
  jmp_buf jump;
};

static void jpeg_fail(j_common_ptr info) {
  longjmp(((struct jpeg_failure*)info->err)->jump, 1);
}

static int decode_jpeg(const unsigned char* bytes, size_t size) {
  struct jpeg_decompress_struct info;
  struct jpeg_failure failure;
  unsigned char* strip = NULL;
  info.err = jpeg_std_error(&failure.base);
  failure.base.error_exit = jpeg_fail;
  if (setjmp(failure.jump)) {
    jpeg_destroy_decompress(&info);
    free(strip);
    return 1;
  }
  jpeg_create_decompress(&info);
  jpeg_mem_src(&info, bytes, (unsigned long)size);
  jpeg_read_header(&info, TRUE);
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  /* As many rows as the library makes at once, so it never buffers them itself. */
  const size_t stride = (size_t)info.output_width * 3;
  const int strip_rows = info.rec_outbuf_height;
  strip = malloc(stride * (size_t)strip_rows);
  if (strip == NULL) longjmp(failure.jump, 1);
  JSAMPROW rows[16];
  for (int i = 0; i < strip_rows && i < 16; ++i) rows[i] = strip + stride * (size_t)i;
  while (info.output_scanline < info.output_height) {
    jpeg_read_scanlines(&info, rows, (JDIMENSION)(strip_rows < 16 ? strip_rows : 16));
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  free(strip);
  return 0;
}

struct png_source {
  const unsigned char* bytes;
  size_t size;
  size_t offset;
};

static void png_read_mapped(png_structp png, png_bytep out, png_size_t length) {
  struct png_source* source = png_get_io_ptr(png);
  if (length > source->size - source->offset) png_error(png, "truncated");
  memcpy(out, source->bytes + source->offset, length);
  source->offset += length;
}

/* To 8-bit RGB, as the whole-image yardstick asks for it. */
static int decode_png(const unsigned char* bytes, size_t size) {
  png_structp png = png_create_read_struct(PNG_LIBPNG_VER_STRING, NULL, NULL, NULL);
  if (png == NULL) return 1;
  png_infop info = png_create_info_struct(png);
  unsigned char* row = NULL;
  if (info == NULL || setjmp(png_jmpbuf(png))) {
    png_destroy_read_struct(&png, &info, NULL);
    free(row);
    return 1;
  }
  struct png_source source = {bytes, size, 0};
  png_set_read_fn(png, &source, png_read_mapped);
  png_read_info(png, info);
  png_set_expand(png);
  png_set_strip_16(png);
  png_set_strip_alpha(png);
  png_set_gray_to_rgb(png);
  const int passes = png_set_interlace_handling(png);
  png_read_update_info(png, info);
  const png_uint_32 height = png_get_image_height(png, info);
  row = malloc(png_get_rowbytes(png, info));
  if (row == NULL) png_error(png, "out of memory");
  for (int pass = 0; pass < passes; ++pass) {
    for (png_uint_32 y = 0; y < height; ++y) png_read_row(png, row, NULL);
  }
  png_read_end(png, NULL);
  png_destroy_read_struct(&png, &info, NULL);
  free(row);
  return 0;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: stream-decode IMAGE.jpg|IMAGE.png\n");
    return 2;
  }
  const int file = open(argv[1], O_RDONLY);
  struct stat status;
  if (file < 0 || fstat(file, &status) != 0 || status.st_size < 8) return 1;
  const size_t size = (size_t)status.st_size;
  const unsigned char* bytes = mmap(NULL, size, PROT_READ, MAP_PRIVATE, file, 0);
  close(file);
  if (bytes == MAP_FAILED) return 1;
  int result = 1;
  if (bytes[0] == 0xFF && bytes[1] == 0xD8) {
    result = decode_jpeg(bytes, size);
  } else if (png_sig_cmp(bytes, 0, 8) == 0) {
    result = decode_png(bytes, size);
  } else {
    fprintf(stderr, "stream-decode: neither JPEG nor PNG: %s\n", argv[1]);
  }
  munmap((void*)bytes, size);
  return result;
}
