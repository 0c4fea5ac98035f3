// What the first-run assistant's pages share beyond the frame and the staff
// screens' helpers: the administrator-only door, the status lines, a busy
// button and the copy of an AI's instructions.
(function () {
  "use strict";

  // The page is the administrator's: without a stored session the frame
  // sends the browser to the login; any other role goes there too. The
  // server refuses the routes in any case.
  function soloAdmin() {
    if (!requiereLogin()) return false;
    if (rol() !== "admin") {
      location.replace("/login");
      return false;
    }
    return true;
  }

  // A status line: its text (empty hides it), marked as an error or not.
  function decir(linea, texto, esError) {
    linea.textContent = texto || "";
    linea.hidden = !texto;
    if (esError) linea.setAttribute("data-error", "");
    else linea.removeAttribute("data-error");
  }

  // One run at a time per button: a second tap while it works does nothing.
  async function ocupado(boton, trabajo) {
    if (boton.getAttribute("aria-busy") === "true") return null;
    boton.setAttribute("aria-busy", "true");
    boton.disabled = true;
    try {
      return await trabajo();
    } finally {
      boton.removeAttribute("aria-busy");
      boton.disabled = false;
    }
  }

  // The instructions for an AI, copied whole to the clipboard. Where the
  // browser refuses, the text is left selected in its field and the line
  // says to copy it by hand.
  function copiarAlTocar(boton, campo, linea) {
    boton.addEventListener("click", async function () {
      var hecho = await copiarTexto(campo.value, campo);
      decir(linea, hecho ? "Copiado: pegalo en el chat de la IA junto con la foto o el PDF."
                         : "No se pudo copiar solo: el texto quedó marcado, copialo a mano.", !hecho);
    });
  }

  window.Asistente = { soloAdmin: soloAdmin, decir: decir, ocupado: ocupado, copiarAlTocar: copiarAlTocar };
})();
