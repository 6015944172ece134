# The Windows programs' version resources (version.rc.in, compiled by windres or rc): each .exe
# carries its description, the product's name and version, and the copyright line, which
# Explorer shows in the file's properties.
enable_language(RC)
set(description_somma_serie "Somma 1 + 2 + ... + n con i cicli PER, MENTRE e RIPETI")
set(description_somma_cicli "Somma dei numeri da 1 a 5 con sei cicli, crescenti e decrescenti")
set(description_somma_successione "Somma di n valori inseriti")
set(description_ricerca_zero "Il primo 0 fra al massimo n valori, e la somma dei precedenti")
set(description_fino_a_zero "Valori fino a uno 0: la sua posizione e la somma dei precedenti")
foreach(PROGRAM IN LISTS PROGRAMS)
    set(PROGRAM_DESCRIPTION ${description_${PROGRAM}})
    configure_file(${CMAKE_CURRENT_LIST_DIR}/version.rc.in ${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM}.rc
                   @ONLY)
    target_sources(${PROGRAM} PRIVATE ${CMAKE_CURRENT_BINARY_DIR}/${PROGRAM}.rc)
endforeach()
