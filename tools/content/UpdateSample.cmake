# Runs BUILDER when ROOT/build/sample is missing or was made from other inputs: the recipes, the builder's own
# sources, or the code that defines a stored format. Relinking alone does not make it stale.

set(inputs "")
foreach(folder assets tools/content engine/assets src/document/entities src/io src/net/schema tessil/assets
               tessil/data tessil/io)
  file(GLOB_RECURSE files ${ROOT}/${folder}/*)
  list(APPEND inputs ${files})
endforeach()
# Single files that fix a stored name, key or layout; each pattern takes a source and its header.
foreach(pattern scripts/fetch-sample-art src/avatar/animation/VNAnimationClip.*
                src/avatar/animation/ECAnimationOptionsData.* src/content/LocalContentTable.* src/document/ContentDataType.h
                src/content/assets/BasicResourceBundle.* src/app/AvatarScene.* src/hair/HairParam.*
                src/hair/HairColorParamTable.* src/hair/SpringCollidersData.* src/wardrobe/Sku.*
                src/wardrobe/SkuComponent.* src/wardrobe/SkuAdapter.* src/wardrobe/SlotDocData.*
                src/wardrobe/AvatarClothesSuitSlotTraits.* engine/base/NameHash.* tessil/texture/TextureEntity.*)
  file(GLOB files ${ROOT}/${pattern})
  list(SORT files)
  list(APPEND inputs ${files})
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
