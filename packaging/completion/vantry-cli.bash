# bash completion for vantry-cli                           -*- shell-script -*-
#
# The grammar (commands, operands, options and their values) is filled in
# from vantry-cli --help when Vantry is built; this part only walks it.

@GRAMMAR@

# Completes one kind of word: a book (.vnt or .lrb, in any case), another
# file, a folder, one of the listed words ("=a b c"), or nothing for text.
_vantry_cli_word() {
  case $1 in
    book) _filedir '@([vV][nN][tT]|[lL][rR][bB])' ;;
    file) _filedir ;;
    dir) _filedir -d ;;
    =*) COMPREPLY=($(compgen -W "${1#=}" -- "$cur")) ;;
  esac
}

_vantry_cli() {
  local cur prev words cword
  _init_completion || return

  local commands=() operands=() options=()
  local -A values=()
  if ((cword == 1)); then
    _vantry_cli_grammar ''
    COMPREPLY=($(compgen -W "${commands[*]} --help --version" -- "$cur"))
    return
  fi
  _vantry_cli_grammar "${words[1]}" || return

  # The value of an option that takes one.
  if ((cword > 2)) && [[ -n $prev && -n ${values[$prev]-} ]]; then
    _vantry_cli_word "${values[$prev]}"
    return
  fi
  if [[ $cur == -* ]]; then
    COMPREPLY=($(compgen -W "${options[*]}" -- "$cur"))
    return
  fi
  # Otherwise an operand: count those before it, passing over the options
  # and their values.
  local i n=0
  for ((i = 2; i < cword; i++)); do
    if [[ ${words[i]} == -* ]]; then
      [[ -n ${values[${words[i]}]-} ]] && ((i++))
    elif [[ -n ${words[i]} ]]; then
      ((n++))
    fi
  done
  ((n < ${#operands[@]})) && _vantry_cli_word "${operands[n]}"
}
complete -F _vantry_cli vantry-cli

# ex: filetype=sh
