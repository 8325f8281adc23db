# add_application_image(NAME SOURCES src... [RESOURCES n=file...] [WINDOWS symbol=file...]
#                       [PICTURES symbol=file.bmp...] [DEV_DIR] [APPENDED])
#
# WINDOWS compiles each window description text (toolkit/src/window_description.h)
# with windowtool into a C source defining `unsigned char symbol[]`, linked into
# the image; the image passes the symbol to RuntimeCreateWindow.
# Compiles the sources with the cross C compiler into COFF objects and links them
# with imagetool into an application image: the four development files plus
# "data3.dat" in ${CMAKE_CURRENT_BINARY_DIR}/NAME/ (DEV_DIR), and/or a copy of the
# runtime with the image appended, NAME.exe (APPENDED). Image code keeps frame
# pointers so that exceptions can unwind through it.
set(IMAGE_C_FLAGS -O1 -fno-ident -fno-asynchronous-unwind-tables -fno-omit-frame-pointer
    -fno-stack-protector -ffreestanding)
execute_process(COMMAND ${CMAKE_C_COMPILER} -print-libgcc-file-name
  OUTPUT_VARIABLE IMAGE_LIBGCC OUTPUT_STRIP_TRAILING_WHITESPACE)

function(add_application_image name)
  cmake_parse_arguments(IMG "DEV_DIR;APPENDED" "ENTRY" "SOURCES;RESOURCES;WINDOWS;PICTURES" ${ARGN})
  foreach(win ${IMG_WINDOWS})
    string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*" win_symbol ${win})
    string(REGEX REPLACE "^[A-Za-z_][A-Za-z0-9_]*=" "" win_file ${win})
    get_filename_component(win_file ${win_file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set(win_c ${CMAKE_CURRENT_BINARY_DIR}/${name}_windows/${win_symbol}.c)
    add_custom_command(OUTPUT ${win_c}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${name}_windows
      COMMAND ${WINDOWTOOL} ${win_symbol} ${win_file} ${win_c}
      DEPENDS toolkit ${win_file}
      COMMENT "Compiling window description ${win_symbol}")
    list(APPEND IMG_SOURCES ${win_c})
  endforeach()
  foreach(pic ${IMG_PICTURES})
    string(REGEX MATCH "^[A-Za-z_][A-Za-z0-9_]*" pic_symbol ${pic})
    string(REGEX REPLACE "^[A-Za-z_][A-Za-z0-9_]*=" "" pic_file ${pic})
    get_filename_component(pic_file ${pic_file} ABSOLUTE BASE_DIR ${CMAKE_CURRENT_SOURCE_DIR})
    set(pic_c ${CMAKE_CURRENT_BINARY_DIR}/${name}_pictures/${pic_symbol}.c)
    add_custom_command(OUTPUT ${pic_c}
      COMMAND ${CMAKE_COMMAND} -E make_directory ${CMAKE_CURRENT_BINARY_DIR}/${name}_pictures
      COMMAND ${PICTURETOOL} item ${pic_symbol} ${pic_file} ${pic_c}
      DEPENDS toolkit ${pic_file}
      COMMENT "Compiling picture ${pic_symbol}")
    list(APPEND IMG_SOURCES ${pic_c})
  endforeach()
  add_library(${name}_objects OBJECT ${IMG_SOURCES})
  target_compile_options(${name}_objects PRIVATE ${IMAGE_C_FLAGS})
  target_include_directories(${name}_objects PRIVATE ${CMAKE_SOURCE_DIR}/toolkit/include ${GENERATED_DIR})
  add_dependencies(${name}_objects entry_points)
  set(args)
  set(outputs)
  set(depends toolkit ${name}_objects)
  if(IMG_ENTRY)
    list(APPEND args --entry ${IMG_ENTRY})
  endif()
  foreach(res ${IMG_RESOURCES})
    list(APPEND args --resource ${res})
    string(REGEX REPLACE "^[0-9]+=" "" res_file ${res})
    list(APPEND depends ${res_file})
  endforeach()
  set(dir ${CMAKE_CURRENT_BINARY_DIR}/${name})
  if(IMG_DEV_DIR)
    list(APPEND args --dev-dir ${dir})
    list(APPEND outputs ${dir}/code1.dat)
  endif()
  if(IMG_APPENDED)
    list(APPEND args --runtime $<TARGET_FILE:runtime> --out ${CMAKE_CURRENT_BINARY_DIR}/${name}.exe)
    list(APPEND outputs ${CMAKE_CURRENT_BINARY_DIR}/${name}.exe)
    list(APPEND depends runtime)
  endif()
  list(APPEND args --map ${dir}.map)
  add_custom_command(OUTPUT ${outputs} ${dir}.map
    COMMAND ${CMAKE_COMMAND} -E make_directory ${dir}
    COMMAND ${IMAGETOOL} ${args} $<TARGET_OBJECTS:${name}_objects> --lib ${IMAGE_LIBGCC}
    DEPENDS ${depends} $<TARGET_OBJECTS:${name}_objects>
    COMMAND_EXPAND_LISTS
    COMMENT "Linking application image ${name}")
  add_custom_target(${name} ALL DEPENDS ${outputs})
  # Test programs that run images depend on every image target.
  set_property(GLOBAL APPEND PROPERTY APPLICATION_IMAGES ${name})
endfunction()
