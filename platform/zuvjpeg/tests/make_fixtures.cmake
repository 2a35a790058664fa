# Writes the TIFF files the reader's tests read, made by ImageMagick's
# convert from one seeded pattern, and beside each the pixels as convert
# itself reads them back (8-bit RGB, top row first).
# cmake -DCONVERT=... -DOUTPUT=dir -P make_fixtures.cmake
file(MAKE_DIRECTORY ${OUTPUT})
set(source ${OUTPUT}/source.png)
execute_process(COMMAND ${CONVERT} -seed 3 -size 61x37 plasma:fractal -depth 8 ${source} RESULT_VARIABLE rc)
if(NOT rc EQUAL 0)
  message(FATAL_ERROR "convert could not make the pattern")
endif()
# name | convert's options, blank-separated
set(cases
  "rgb_none_lsb|-type TrueColor -depth 8 -compress None -endian LSB"
  "rgb_packbits_msb|-type TrueColor -depth 8 -compress RLE -endian MSB -define tiff:rows-per-strip=4"
  "rgb_strips_msb|-type TrueColor -depth 8 -compress None -endian MSB -define tiff:rows-per-strip=5"
  "grey8_none|-colorspace Gray -type Grayscale -depth 8 -compress None"
  "grey4_packbits_msb|-colorspace Gray -type Grayscale -depth 4 -compress RLE -endian MSB"
  "bilevel_none|-type Bilevel -depth 1 -compress None"
  "bilevel_packbits_msb|-type Bilevel -depth 1 -compress RLE -endian MSB -define tiff:rows-per-strip=3"
  "palette8_packbits|-type Palette -colors 200 -depth 8 -compress RLE"
  "palette4_none_msb|-type Palette -colors 12 -depth 4 -compress None -endian MSB"
  "palette1_none|-type Palette -colors 2 -depth 1 -compress None"
  "rgb16_refused|-type TrueColor -depth 16 -compress None"
  "rgb_lzw_refused|-type TrueColor -depth 8 -compress LZW"
)
foreach(c ${cases})
  string(REPLACE "|" ";" parts "${c}")
  list(GET parts 0 name)
  list(GET parts 1 options)
  separate_arguments(options UNIX_COMMAND "${options}")
  execute_process(COMMAND ${CONVERT} ${source} ${options} ${OUTPUT}/${name}.tif RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert could not write ${name}.tif")
  endif()
  execute_process(COMMAND ${CONVERT} ${OUTPUT}/${name}.tif -depth 8 rgb:${OUTPUT}/${name}.rgb RESULT_VARIABLE rc)
  if(NOT rc EQUAL 0)
    message(FATAL_ERROR "convert could not read ${name}.tif back")
  endif()
endforeach()
file(WRITE ${OUTPUT}/.done "")
