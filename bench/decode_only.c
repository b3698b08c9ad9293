/* The yardstick for whole runs: decodes a JPEG or PNG file to RGB in memory with
 * libjpeg-turbo or libpng and does nothing else. */
/* jpeglib.h uses FILE and size_t without including their headers. */
#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <jpeglib.h>
#include <png.h>
#include <setjmp.h>

struct jpeg_failure {
  struct jpeg_error_mgr base;
  jmp_buf jump;
};

static void jpeg_fail(j_common_ptr info) {
  longjmp(((struct jpeg_failure*)info->err)->jump, 1);
}

static int decode_jpeg(FILE* file) {
  struct jpeg_decompress_struct info;
  struct jpeg_failure failure;
  unsigned char* pixels = NULL;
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
  info.out_color_space = JCS_RGB;
  jpeg_start_decompress(&info);
  size_t stride = (size_t)info.output_width * 3;
  pixels = malloc(stride * info.output_height);
  if (pixels == NULL) longjmp(failure.jump, 1);
  while (info.output_scanline < info.output_height) {
    JSAMPROW row = pixels + stride * info.output_scanline;
    jpeg_read_scanlines(&info, &row, 1);
  }
  jpeg_finish_decompress(&info);
  jpeg_destroy_decompress(&info);
  free(pixels);
  return 0;
}

static int decode_png(const char* path) {
  png_image image;
  memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path)) return 1;
  image.format = PNG_FORMAT_RGB;
  void* pixels = malloc(PNG_IMAGE_SIZE(image));
  if (pixels == NULL) {
    png_image_free(&image);
    return 1;
  }
  int ok = png_image_finish_read(&image, NULL, pixels, 0, NULL);
  free(pixels);
  return ok ? 0 : 1;
}

int main(int argc, char** argv) {
  if (argc != 2) {
    fprintf(stderr, "usage: decode-only IMAGE.jpg|IMAGE.png\n");
    return 2;
  }
  FILE* file = fopen(argv[1], "rb");
  if (file == NULL) return 1;
  unsigned char magic[2] = {0, 0};
  size_t got = fread(magic, 1, 2, file);
  rewind(file);
  int result = 1;
  if (got == 2 && magic[0] == 0xFF && magic[1] == 0xD8) {
    result = decode_jpeg(file);
    fclose(file);
  } else {
    fclose(file);
    result = decode_png(argv[1]);
  }
  return result;
}
