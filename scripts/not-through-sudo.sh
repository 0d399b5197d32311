# Sourced by the scripts that a user runs as themselves. Through sudo they
# would write as root into the user's trees, which the user then cannot
# change, and sudo drops the user's variables: stop before anything is
# written, with the command to run instead. A root login without sudo (CI's)
# is fine.
refuse_sudo() {  # $1: the command to run instead; $2: why, if there is more to say
  if [ "$(id -u)" -eq 0 ] && [ -n "${SUDO_USER:-}" ] && [ "$SUDO_USER" != root ]; then
    echo "$(basename "$0"): do not run it through sudo${2:+ ($2)}; run, as $SUDO_USER: $1" >&2
    exit 1
  fi
}
