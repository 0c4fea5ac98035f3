# velmora_recursos(target ARBOLES dir... [EXTERNOS tree folder file...]
#                  [GENERADOS tree name path ...])
# Turns every file under the given folders of the repository into constant
# bytes compiled into `target`, looked up by servidor::recursos::buscar. Files
# whose name begins with "." are left out. EXTERNOS adds files from outside
# the repository (third-party code fetched by tools/preparar) to `tree`
# under `folder`, by their own names. GENERADOS adds files the build makes
# (the output of a custom command), each as a tree, a name in it and the
# file's path. Nothing is read from disk at run time.
add_executable(incrustar "${PROJECT_SOURCE_DIR}/tools/incrustar/incrustar.cc")
# The generator runs at build time only: keep it free of the sanitizers.
target_compile_options(incrustar PRIVATE -O1 -fno-sanitize=all)
target_link_options(incrustar PRIVATE -fno-sanitize=all)

function(velmora_recursos destino)
  cmake_parse_arguments(A "" "" "ARBOLES;EXTERNOS;GENERADOS" ${ARGN})
  set(_archivos)
  set(_lista "${CMAKE_CURRENT_BINARY_DIR}/recursos_lista.txt")
  set(_contenido "")
  foreach(arbol IN LISTS A_ARBOLES)
    file(GLOB_RECURSE _en_arbol CONFIGURE_DEPENDS LIST_DIRECTORIES false
         RELATIVE "${PROJECT_SOURCE_DIR}/${arbol}" "${PROJECT_SOURCE_DIR}/${arbol}/*")
    list(SORT _en_arbol)
    foreach(rel IN LISTS _en_arbol)
      if(rel MATCHES "(^|/)\\.")
        continue()
      endif()
      list(APPEND _archivos "${PROJECT_SOURCE_DIR}/${arbol}/${rel}")
      string(APPEND _contenido "${arbol}\t${rel}\t${PROJECT_SOURCE_DIR}/${arbol}/${rel}\n")
    endforeach()
  endforeach()
  if(A_EXTERNOS)
    list(POP_FRONT A_EXTERNOS _arbol_externo _carpeta_externa)
    foreach(ruta IN LISTS A_EXTERNOS)
      get_filename_component(_nombre "${ruta}" NAME)
      list(APPEND _archivos "${ruta}")
      string(APPEND _contenido "${_arbol_externo}\t${_carpeta_externa}/${_nombre}\t${ruta}\n")
    endforeach()
  endif()
  list(LENGTH A_GENERADOS _n)
  if(_n GREATER 0)
    math(EXPR _ultimo "${_n} - 1")
    foreach(i RANGE 0 ${_ultimo} 3)
      math(EXPR j "${i} + 1")
      math(EXPR k "${i} + 2")
      list(GET A_GENERADOS ${i} _arbol)
      list(GET A_GENERADOS ${j} _nombre)
      list(GET A_GENERADOS ${k} _ruta)
      list(APPEND _archivos "${_ruta}")
      string(APPEND _contenido "${_arbol}\t${_nombre}\t${_ruta}\n")
    endforeach()
  endif()
  file(CONFIGURE OUTPUT "${_lista}" CONTENT "${_contenido}")
  set(_salida "${CMAKE_CURRENT_BINARY_DIR}/recursos_generados.cc")
  add_custom_command(
    OUTPUT "${_salida}"
    COMMAND incrustar "${_lista}" "${_salida}"
    DEPENDS incrustar "${_lista}" ${_archivos}
    COMMENT "Incrustando plantillas y archivos estáticos")
  target_sources(${destino} PRIVATE "${_salida}")
endfunction()
