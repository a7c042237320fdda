# Runs BUILDER when ROOT/build/sample is missing or was made from other inputs: the recipes, the builder's own
# sources, or the code that defines a stored format. Relinking alone does not make it stale. Then runs PHOTOGRAPHER
# when the photographs are missing or older than the sample or than anything that draws them, and SHADOW_FILMER the
# same for the package's shadow video.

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
                src/hair/HairColorParamTable.* src/hair/SpringCollidersData.* src/hair/SpringManagerData.*
                src/hair/RandomWindBase.* src/hair/RecordFields.h src/hair/HairSimPartAsset.*
                src/hair/HairSimCollisionAsset.* src/hair/RandomWindConfig.* src/hair/HairSimTypes.h
                src/avatar/blendshape/BlendShapeAssets.* src/wardrobe/Sku.*
                src/wardrobe/SkuComponent.* src/wardrobe/SkuAdapter.* src/wardrobe/SlotDocData.*
                src/wardrobe/AvatarClothesSuitSlotTraits.* engine/base/NameHash.* engine/math/Trigonometry.h
                tessil/texture/TextureEntity.*)
  file(GLOB files ${ROOT}/${pattern})
  list(SORT files)
  list(APPEND inputs ${files})
endforeach()

function(fingerprint_of result)
  set(fingerprint "")
  foreach(file IN LISTS ARGN)
    file(SHA1 ${file} hash)
    string(SHA1 fingerprint "${fingerprint}${hash}")
  endforeach()
  set(${result} ${fingerprint} PARENT_SCOPE)
endfunction()

# True when STAMP holds FINGERPRINT and every one of the folders exists.
function(is_current result stamp fingerprint)
  set(${result} FALSE PARENT_SCOPE)
  foreach(folder ${stamp} ${ARGN})
    if(NOT EXISTS ${folder})
      return()
    endif()
  endforeach()
  file(READ ${stamp} previous)
  if(previous STREQUAL fingerprint)
    set(${result} TRUE PARENT_SCOPE)
  endif()
endfunction()

fingerprint_of(fingerprint ${inputs})
set(sample ${ROOT}/build/sample)
is_current(current ${sample}/fingerprint "${fingerprint}" ${sample}/package ${sample}/server)
if(NOT current)
  execute_process(COMMAND ${ROOT}/scripts/fetch-sample-art OUTPUT_VARIABLE art OUTPUT_STRIP_TRAILING_WHITESPACE
                  RESULT_VARIABLE failed)
  if(NOT failed)
    execute_process(COMMAND ${BUILDER} --art ${art} --assets ${ROOT}/assets --out ${sample} RESULT_VARIABLE failed)
  endif()
  if(failed)
    message(FATAL_ERROR "The sample was not built.")
  endif()
  file(WRITE ${sample}/fingerprint ${fingerprint})
endif()

# The photographs are drawn by the whole module, so any of its code, the shaders or the server may change them.
set(drawing "")
foreach(folder src engine tessil shaders tools/photos tools/shadow tools/scene tools/server)
  file(GLOB_RECURSE files ${ROOT}/${folder}/*)
  list(APPEND drawing ${files})
endforeach()
list(SORT drawing)
fingerprint_of(photos ${drawing})
string(SHA1 photos "${fingerprint}${photos}")
is_current(current ${sample}/photos/fingerprint "${photos}" ${sample}/photos ${sample}/camera)
if(NOT current)
  execute_process(COMMAND ${PHOTOGRAPHER} --sample ${sample} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The sample's photographs were not taken.")
  endif()
  file(WRITE ${sample}/photos/fingerprint ${photos})
endif()

# The shadow video goes into the package, which a new build of the sample replaces.
set(video ${sample}/package/resources/Video/shadow.mp4)
is_current(current ${sample}/shadow-fingerprint "${photos}" ${video})
if(NOT current)
  execute_process(COMMAND ${SHADOW_FILMER} --sample ${sample} RESULT_VARIABLE failed)
  if(failed)
    message(FATAL_ERROR "The sample's shadow video was not filmed.")
  endif()
  file(WRITE ${sample}/shadow-fingerprint ${photos})
endif()
