# Sorts the sample's files, and the host commands of the example sessions, into the seed folders of the fuzz targets.
# Framed files of more than a MiB are left out: they slow every run and add nothing that the smaller ones lack.

# Only the seeds are made afresh: each target's corpus and findings stay.
file(GLOB old_seeds ${OUTPUT}/*/seeds)
if(old_seeds)
  file(REMOVE_RECURSE ${old_seeds})
endif()
if(NOT IS_DIRECTORY ${SAMPLE})
  message(FATAL_ERROR "There is no sample at ${SAMPLE}: build the target \"sample\" first.")
endif()

function(seed target file)
  file(RELATIVE_PATH name ${SAMPLE} ${file})
  string(MAKE_C_IDENTIFIER ${name} name)
  file(MAKE_DIRECTORY ${OUTPUT}/${target}/seeds)
  file(COPY_FILE ${file} ${OUTPUT}/${target}/seeds/${name})
endfunction()

file(GLOB_RECURSE files ${SAMPLE}/*)
foreach(file IN LISTS files)
  file(SIZE ${file} size)
  file(READ ${file} head LIMIT 16 HEX)
  if(head MATCHES "^54534c46")
    if(size LESS_EQUAL 1048576)
      seed(frame ${file})
      seed(entity ${file})
    endif()
    if(head MATCHES "^54534c46........617263686976655f")
      list(APPEND archives ${file})
    endif()
  elseif(head MATCHES "^435642554e444c45")
    seed(bundle ${file})
  elseif(head MATCHES "^89504e47|^ffd8ff")
    seed(image ${file})
    seed(photo ${file})
    if(head MATCHES "^89504e47")
      list(APPEND pngs ${file})
    endif()
  elseif(file MATCHES "/server/(avatars|skus)/[^/]+\\.pb$")
    seed(wire ${file})
  endif()
endforeach()

# Each file of an archive makes an archive of its own and, when it is a data entity, a seed of its own; each PNG file
# makes a JPEG file.
execute_process(COMMAND ${MAKER} archives ${OUTPUT}/archive/seeds ${archives} COMMAND_ERROR_IS_FATAL ANY)
execute_process(COMMAND ${MAKER} entities ${OUTPUT}/entity/seeds ${archives} COMMAND_ERROR_IS_FATAL ANY)
foreach(target image photo)
  execute_process(COMMAND ${MAKER} jpeg ${OUTPUT}/${target}/seeds ${pngs} COMMAND_ERROR_IS_FATAL ANY)
endforeach()

# The server configuration: as the local server answers it over the sample, and the package's own start-up settings.
file(MAKE_DIRECTORY ${OUTPUT}/config/seeds)
file(WRITE ${OUTPUT}/config/seeds/server
     [=[{"res_url":"http://127.0.0.1:8080","server_url":"http://127.0.0.1:8080","resource":"1","resource_crc":"0",]=]
     [=["version":"1.0.0","min_version":"1.0.0","clearFlags":"content","ec_resource_url":"http://127.0.0.1:8080"}]=])
seed(config ${SAMPLE}/package/resources/Config/config.json)

file(GLOB sessions ${EXAMPLES}/*.jsonl)
set(count 0)
foreach(session IN LISTS sessions)
  file(STRINGS ${session} lines REGEX "\"type\"")
  foreach(line IN LISTS lines)
    math(EXPR count "${count} + 1")
    file(WRITE ${OUTPUT}/envelope/seeds/command-${count} "${line}")
  endforeach()
endforeach()
