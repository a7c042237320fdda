# Runs BUILDER when ROOT/build/sample is missing or was made from other inputs: the recipes, the builder's own
# sources, or the code that defines a stored format. Relinking alone does not make it stale.

set(inputs "")
foreach(folder assets tools/content engine/assets src/avatar/data/entities src/io src/net/schema tessil/assets
               tessil/data tessil/io)
  file(GLOB_RECURSE files ${ROOT}/${folder}/*)
  list(APPEND inputs ${files})
endforeach()
foreach(file scripts/fetch-sample-art src/avatar/animation/VNAnimationClip.cpp src/hair/HairParam.cpp
             src/wardrobe/Sku.cpp src/wardrobe/SkuComponent.cpp src/wardrobe/SlotDocData.cpp
             tessil/texture/TextureEntity.cpp)
  list(APPEND inputs ${ROOT}/${file})
endforeach()

set(fingerprint "")
foreach(file IN LISTS inputs)
  file(SHA1 ${file} hash)
  string(SHA1 fingerprint "${fingerprint}${hash}")
endforeach()

set(sample ${ROOT}/build/sample)
if(EXISTS ${sample}/fingerprint AND EXISTS ${sample}/package AND EXISTS ${sample}/server)
  file(READ ${sample}/fingerprint previous)
  if(previous STREQUAL fingerprint)
    return()
  endif()
endif()

execute_process(COMMAND ${ROOT}/scripts/fetch-sample-art OUTPUT_VARIABLE art OUTPUT_STRIP_TRAILING_WHITESPACE
                RESULT_VARIABLE failed)
if(NOT failed)
  execute_process(COMMAND ${BUILDER} --art ${art} --assets ${ROOT}/assets --out ${sample} RESULT_VARIABLE failed)
endif()
if(failed)
  message(FATAL_ERROR "The sample was not built.")
endif()
file(WRITE ${sample}/fingerprint ${fingerprint})
